#pragma once

// Archives split into volumes: 7-Zip's "x.7z.001", "x.7z.002", ... and Info-ZIP's
// "x.z01", "x.z02", ..., "x.zip". Their bytes one after another are the archive, so the
// first is read with the others behind it, the others are left to it, and a volume whose
// others are missing is said to need them.

#include "DocumentReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ravelin::documents {

struct Volumes {
    enum class Role {
        None, // no volume, or an archive of one
        Set,  // the first of several: `paths` holds them all, in order
        Part, // one of several whose first is beside it: read with that one
        Lone, // a volume whose others are not beside it
    };
    Role role = Role::None;
    std::vector<std::string> paths;
};

// What the file at `path` is, by its name and, for the one volume that could also be
// a whole archive, its bytes. Looks at the disk only for names that volumes have.
Volumes FindVolumes(const std::string& path);

// Files one after another, as one source that can go back.
class VolumeSource : public ByteSource {
public:
    explicit VolumeSource(const std::vector<std::string>& paths); // throws SourceError
    ~VolumeSource() override;
    VolumeSource(const VolumeSource&) = delete;
    VolumeSource& operator=(const VolumeSource&) = delete;
    std::size_t read(char* to, std::size_t n) override;
    bool seekable() const override { return true; }
    std::int64_t seek(std::int64_t offset, int whence) override;
    std::uint64_t size() const { return ends_.empty() ? 0 : ends_.back(); }

private:
    std::vector<int> fds_;
    std::vector<std::uint64_t> ends_; // where each volume ends in the whole
    std::uint64_t pos_ = 0;
};

} // namespace ravelin::documents
