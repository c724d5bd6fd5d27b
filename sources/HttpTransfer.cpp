/*
 * Fetches a page with libcurl while keeping a Qt user interface alive. CurlHandle::perform hands
 * the callbacks a Transfer on its own stack; they fill the HttpResponse and stop the transfer on
 * silence, slowness or excess size, leaving a flag that failureReason turns into a message. The
 * blocking call goes through runAwayFromUserInterface, which takes it off the application's thread
 * and runs an event loop there until it ends. The handle outlives a call, so options that point at
 * perform's locals are reset before it returns.
 */
#include "HttpTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace ravelin {

namespace {

// curl_global_init has to come before the first easy handle; call_once keeps it to a single run
// when several threads make handles at once.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State the callbacks share during one transfer.
// The least of a page that must arrive within every idle time-out.
constexpr curl_off_t kMinBytesPerIdleTimeout = 1024;

struct Transfer {
    CURL* handle = nullptr;
    const HttpSettings* settings = nullptr;
    HttpResponse* response = nullptr;
    std::chrono::steady_clock::time_point lastByte;
    curl_off_t lastDownloaded = 0;
    // A server that sends a byte now and then is never idle; it must also deliver a
    // minimum of the page within every idle time-out, or it would hold the scan forever.
    std::chrono::steady_clock::time_point windowStart;
    curl_off_t windowStartDownloaded = 0;
    // A callback can tell libcurl to abort but not why; these flags keep the reason, and
    // failureReason looks at them before the error code.
    bool idleTimedOut = false;
    bool tooSlow = false;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->lastByte = std::chrono::steady_clock::now();
    // Checked before appending, so the body never passes bodyCap even when no length was
    // announced: with a cap of 1000 and 900 bytes held, a block of 100 is kept and one of 101
    // refused.
    if (t->response->body.size() + qint64(bytes) > t->settings->bodyCap) {
        t->tooLarge = true;
        return 0; // makes libcurl fail the transfer
    }
    t->response->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->lastByte = std::chrono::steady_clock::now();
    QByteArray line(data, qsizetype(bytes));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Every status line starts a new answer (interim 1xx answers, or answers of a
    // followed redirect); only the last answer's headers count.
    if (line.startsWith("HTTP/")) {
        t->response->headers.clear();
    } else if (!line.isEmpty()) {
        t->response->headers.append(line);
    } else {
        // The head is complete: make room for the body at once when its size is known.
        curl_off_t length = -1;
        curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // The announced length is a hint: it is -1 when unknown, and one above the cap reserves
        // nothing, so memory is not claimed on its word.
        if (length > 0 && length <= t->settings->bodyCap)
            t->response->body.reserve(qsizetype(length));
    }
    return bytes;
}

// libcurl calls this also while nothing arrives, which is how silence gets noticed; a nonzero
// result aborts the transfer. With an idle time-out of 30 s, one byte a second keeps lastByte
// fresh, but the window closes with some 30 bytes, under 1024, and tooSlow ends it.
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (downloaded != t->lastDownloaded) {
        t->lastDownloaded = downloaded;
        t->lastByte = now;
    }
    if (now - t->lastByte > t->settings->idleTimeout) {
        t->idleTimedOut = true;
        return 1;
    }
    if (now - t->windowStart > t->settings->idleTimeout) {
        if (downloaded - t->windowStartDownloaded < kMinBytesPerIdleTimeout) {
            t->tooSlow = true;
            return 1;
        }
        t->windowStart = now;
        t->windowStartDownloaded = downloaded;
    }
    return 0;
}

QString seconds(std::chrono::milliseconds ms) {
    if (ms.count() % 1000 == 0)
        return QStringLiteral("%1 с").arg(ms.count() / 1000);
    return QStringLiteral("%1 с").arg(double(ms.count()) / 1000.0, 0, 'g', 3);
}

QString failureReason(CURLcode code, const Transfer& t, const HttpSettings& settings) {
    if (t.idleTimedOut)
        return QStringLiteral("сервер ничего не присылает дольше %1").arg(seconds(settings.idleTimeout));
    if (t.tooSlow)
        return QStringLiteral("сервер присылает страницу слишком медленно");
    // tooLarge means the bytes received passed the cap; CURLE_FILESIZE_EXCEEDED comes from
    // CURLOPT_MAXFILESIZE_LARGE, as when the announced size already does.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return QStringLiteral("страница больше %1").arg(sizeText(settings.bodyCap));
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("не удалось соединиться с сервером за %1")
            .arg(seconds(settings.connectTimeout));
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("сервер не найден");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("прокси-сервер не найден");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("не удалось соединиться с сервером");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("такой протокол не поддерживается");
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("адрес указан в неверном формате");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("слишком много перенаправлений");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("не удалось установить защищённое соединение");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("соединение прервано");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("сервер ответил не по протоколу HTTP");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("недостаточно памяти");
    default:
        return QString::fromUtf8(curl_easy_strerror(code));
    }
}

} // namespace

QByteArray HttpResponse::header(const QByteArray& name) const {
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> HttpResponse::headerValues(const QByteArray& name) const {
    QList<QByteArray> values;
    for (const QByteArray& line : headers) {
        const qsizetype colon = line.indexOf(':');
        // A line with no colon, or with nothing before it, is skipped. The split is at the first
        // colon, so a value may contain more.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            values.append(line.mid(colon + 1).trimmed());
    }
    return values;
}

CurlHandle::CurlHandle() {
    initialiseCurl();
    handle_ = curl_easy_init();
    if (!handle_)
        throw std::bad_alloc();
}

CurlHandle::~CurlHandle() {
    curl_easy_cleanup(handle_);
}

HttpResponse CurlHandle::perform(const HttpSettings& settings) {
    HttpResponse response;
    Transfer t;
    t.handle = handle_;
    t.settings = &settings;
    t.response = &response;
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
    // Keeps libcurl from using signals for its time-outs, which does not go with several threads.
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
    curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.bodyCap));

    curl_slist* connectTo = nullptr;
    for (const QByteArray& entry : settings.connectTo)
        connectTo = curl_slist_append(connectTo, entry.constData());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectToList(connectTo,
                                                                                    curl_slist_free_all);
    // libcurl keeps this pointer and does not copy the list, so connectToList must outlive the
    // transfer. With no entries the pointer is null, which clears the option.
    curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, connectTo);

    CURLcode code = CURLE_OK;
    runAwayFromUserInterface([&] {
        // Set as the transfer really starts: left at their default, the clocks would make the
        // first progress call see the idle time-out as long past.
        t.lastByte = std::chrono::steady_clock::now();
        t.windowStart = t.lastByte;
        code = curl_easy_perform(handle_);
    });
    // The callbacks' data lives on this stack frame only.
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, nullptr);

    // The partial body is dropped, so a cut-off page is not taken for a whole one; headers already
    // received stay. An HTTP error status is not in itself a libcurl failure.
    if (code != CURLE_OK) {
        response.failure = failureReason(code, t, settings);
        response.body.clear();
        return response;
    }
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

namespace {

// One thread kept for the transfers: starting a thread for each of a link list's
// thousands of requests costs more than the request itself on a loaded machine.
class StandbyThread {
public:
    StandbyThread() : thread_([this] { serve(); }) {}
    ~StandbyThread() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Runs `job` there and returns at once; false, doing nothing, while another job runs.
    bool tryStart(const std::function<void()>& job) {
        // Just the pointer is kept, so the caller's function must live until waitForJob returns.
        const std::lock_guard lock(mutex_);
        if (job_)
            return false;
        job_ = &job;
        wake_.notify_all();
        return true;
    }

    // Returns once the job started last has finished and let go of it.
    void waitForJob() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !job_; });
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || job_; });
            // Stopping takes effect when no job is pending, so one accepted before the destructor
            // ran is still carried out.
            if (!job_)
                return;
            const std::function<void()>* job = job_;
            // Unlocked while the job runs, so that tryStart can refuse at once instead of blocking
            // until the job ends.
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    bool stopping_ = false;
    // Declared last and so built last: serve() may start at once and uses the members above.
    std::thread thread_;
};

StandbyThread& standbyThread() {
    static StandbyThread thread;
    return thread;
}

} // namespace

// Without an application, or on a thread other than its own, the job runs in place. Otherwise it
// runs elsewhere while the loop here goes on handling repaints and timers. Either way the job is
// over on return, so it may refer to the caller's locals.
void runAwayFromUserInterface(const std::function<void()>& job) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        job();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    const std::function<void()> task = [&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        // Queued, so that a quit sent between the check of done and the start of exec is not lost:
        // it waits as an event and ends the loop then.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    };
    // A transfer started from an event handled while another waits gets a thread of its own.
    StandbyThread& standby = standbyThread();
    std::optional<std::thread> ownThread;
    if (!standby.tryStart(task))
        ownThread.emplace(task);
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The task still uses loop after setting done. Both waits last until it has returned, so loop,
    // failure and task are not destroyed under it.
    if (ownThread)
        ownThread->join();
    else
        standby.waitForJob();
    if (failure)
        std::rethrow_exception(failure);
}

// A larger unit is used for exact multiples alone, so nothing is rounded: 2097152 gives 2 МБ,
// 10240 gives 10 КБ, 1536 stays 1536 байт.
QString sizeText(qint64 bytes) {
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 МБ").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 КБ").arg(bytes >> 10);
    return QStringLiteral("%1 байт").arg(bytes);
}

} // namespace ravelin
