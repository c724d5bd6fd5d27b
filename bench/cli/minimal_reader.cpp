// minimal-reader FOLDER: what a search of a tree cannot do without, and nothing more:
// lists every folder and reads every file on two threads, counting '@' with memchr so
// that the reading is not optimised away. No matching, no order, no output but the
// count: cli.sh times ravelin-extract -r -u against it on the same tree.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, bool>> pending; // path, is a folder
    int busy = 0;
    std::atomic<long> found{0};
};

void Work(Shared& s) {
    static thread_local char buffer[1 << 16];
    long found = 0;
    for (;;) {
        std::pair<std::string, bool> item;
        {
            std::unique_lock lock(s.mutex);
            s.changed.wait(lock, [&] { return !s.pending.empty() || s.busy == 0; });
            if (s.pending.empty())
                break;
            item = std::move(s.pending.back());
            s.pending.pop_back();
            ++s.busy;
        }
        std::vector<std::pair<std::string, bool>> listed;
        if (item.second) {
            if (DIR* dir = opendir(item.first.c_str())) {
                while (const dirent* e = readdir(dir)) {
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        listed.emplace_back(item.first + '/' + e->d_name, e->d_type == DT_DIR);
                }
                closedir(dir);
            }
        } else if (const int fd = open(item.first.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
            for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
                for (const char* p = buffer; (p = static_cast<const char*>(std::memchr(p, '@', buffer + n - p)));
                     ++p)
                    ++found;
            close(fd);
        }
        std::lock_guard lock(s.mutex);
        for (auto& entry : listed)
            s.pending.push_back(std::move(entry));
        --s.busy;
        s.changed.notify_all();
    }
    s.found += found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: minimal-reader FOLDER\n");
        return 2;
    }
    Shared shared;
    shared.pending.emplace_back(argv[1], true);
    std::thread other(Work, std::ref(shared));
    Work(shared);
    other.join();
    std::printf("%ld\n", shared.found.load());
}
