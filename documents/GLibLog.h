#pragma once
// What the GLib libraries (GLib and GObject themselves, GMime, libgsf) log while a
// document is read: caught on the reading thread and told in the tool's own words by the
// reader, never printed raw on standard error, where it would stand between the tool's
// messages with no document named.
#include <glib.h>

#include <mutex>

namespace ravelin::documents::glib {

// While one lives, what the libraries log on this thread is counted here; readers nest
// (a message's attachment is read inside the message), the innermost counts.
class LibraryLog {
public:
    LibraryLog() : outer_(current()) { current() = this; }
    ~LibraryLog() { current() = outer_; }
    LibraryLog(const LibraryLog&) = delete;
    LibraryLog& operator=(const LibraryLog&) = delete;

    // Warnings and criticals: a library found something it could not make sense of.
    int complaints = 0;

    static LibraryLog*& current() {
        static thread_local LibraryLog* log = nullptr;
        return log;
    }

private:
    LibraryLog* outer_;
};

namespace detail {
// The handler met before ours, for what is logged where no reader of this module reads.
inline GLogFunc gPrevious = nullptr;

inline void onLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (LibraryLog* log = LibraryLog::current()) {
        if (level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
            ++log->complaints;
        return;
    }
    // Another module's reader (mail and OLE2 each install one) may be reading on this
    // thread; with none, the message had no document to go with and is dropped.
    if (gPrevious && gPrevious != &g_log_default_handler)
        gPrevious(domain, level, message, nullptr);
}
} // namespace detail

// Once per module: every domain without a handler of its own comes here.
inline void CatchLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { detail::gPrevious = g_log_set_default_handler(&detail::onLog, nullptr); });
}

} // namespace ravelin::documents::glib
