#include "gui/internetscan/HttpTransfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <new>

namespace ravelin {

namespace {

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
    bool answerStarted = false;
    long headStatus = 0;       // of the answer whose head is arriving or arrived last
    bool headComplete = false; // that head ended and it is not an interim 1xx answer
    bool idleTimedOut = false;
    bool tooSlow = false;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    t->lastByte = std::chrono::steady_clock::now();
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
    if (!t->answerStarted) {
        // The pace is judged from the answer's first byte: until then silence is the idle
        // time-out's to judge, and the two must not race when the answer stops at once.
        t->answerStarted = true;
        t->windowStart = t->lastByte;
    }
    QByteArray line(data, qsizetype(bytes));
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // Every status line starts a new answer (interim 1xx answers, or answers of a
    // followed redirect); only the last answer's headers count.
    if (line.startsWith("HTTP/")) {
        t->response->headers.clear();
        t->headComplete = false;
        const QList<QByteArray> parts = line.split(' ');
        t->headStatus = parts.size() > 1 ? parts[1].toLong() : 0;
    } else if (!line.isEmpty()) {
        t->response->headers.append(line);
    } else {
        t->headComplete = t->headStatus >= 200;
        // The head is complete: make room for the body at once when its size is known.
        curl_off_t length = -1;
        curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0 && length <= t->settings->bodyCap)
            t->response->body.reserve(qsizetype(length));
    }
    return bytes;
}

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
    // With the decimal comma of Russian.
    return QStringLiteral("%1 с").arg(
        QString::number(double(ms.count()) / 1000.0, 'g', 3).replace(u'.', u','));
}

QString failureReason(CURLcode code, const Transfer& t, const HttpSettings& settings) {
    if (t.idleTimedOut)
        return QStringLiteral("сервер ничего не присылает дольше %1").arg(seconds(settings.idleTimeout));
    if (t.tooSlow)
        return QStringLiteral("сервер присылает страницу слишком медленно");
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
        // libcurl's own text is English; its number is enough to look the failure up.
        return QStringLiteral("ошибка сети (код libcurl %1)").arg(int(code));
    }
}

// Whether a failed transfer had its final answer's head and lost only the rest of its
// body: the connection broke or went quiet. A body over the cap is refused instead, and
// the answer of a redirect being followed is not the page.
bool bodyBrokeOff(CURLcode code, const Transfer& t, const HttpResponse& response) {
    if (!t.headComplete || t.tooLarge)
        return false;
    if (t.headStatus >= 300 && t.headStatus < 400 && !response.header("Location").isNull())
        return false;
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return true;
    case CURLE_ABORTED_BY_CALLBACK:
        return t.idleTimedOut || t.tooSlow;
    default:
        return false;
    }
}

// How long the window's events may wait while a transfer waits for the server.
constexpr int kEventIntervalMs = 20;

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer on this thread. On the user-interface thread the windows' pending
// events, user input excepted, are handled at least every kEventIntervalMs, so they keep
// painting while clicks and keys wait for the transfer. The thread itself waits on the
// transfer's sockets: the answer of a near server is taken the moment it arrives, with
// no hand-over between threads, which on a virtual machine costs more than the request.
CURLcode performKeepingWindowsAlive(CURL* easy) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return curl_easy_perform(easy);
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode result = CURLE_OK;
    auto lastEvents = std::chrono::steady_clock::now();
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (!running) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    result = message->data.result;
            break;
        }
        if (curl_multi_poll(multi.get(), nullptr, 0, kEventIntervalMs, nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastEvents >= std::chrono::milliseconds(kEventIntervalMs)) {
            // Another transfer started from one of these events runs to its end in here.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lastEvents = std::chrono::steady_clock::now();
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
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
    curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    // Larger reads: a page of 100 KB comes in one or two instead of seven.
    curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, 128L * 1024);
    curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, long(settings.connectTimeout.count()));
    curl_easy_setopt(handle_, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(settings.bodyCap));

    curl_slist* connectTo = nullptr;
    for (const QByteArray& entry : settings.connectTo)
        connectTo = curl_slist_append(connectTo, entry.constData());
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> connectToList(connectTo,
                                                                                    curl_slist_free_all);
    curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, connectTo);

    t.lastByte = std::chrono::steady_clock::now();
    t.windowStart = t.lastByte;
    const CURLcode code = performKeepingWindowsAlive(handle_);
    // The callbacks' data lives on this stack frame only.
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(handle_, CURLOPT_CONNECT_TO, nullptr);

    if (code != CURLE_OK) {
        response.failure = failureReason(code, t, settings);
        response.cutShort = bodyBrokeOff(code, t, response);
        if (response.cutShort)
            response.status = t.headStatus;
        else
            response.body.clear();
        return response;
    }
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

QString sizeText(qint64 bytes) {
    const auto inUnits = [bytes](int shift, const QString& unit) {
        const qint64 whole = bytes >> shift;
        if (bytes == whole << shift)
            return QStringLiteral("%1 %2").arg(whole).arg(unit);
        // One decimal, with the decimal comma of Russian.
        return QStringLiteral("%1 %2").arg(
            QString::number(double(bytes) / double(qint64(1) << shift), 'f', 1).replace(u'.', u','), unit);
    };
    if (bytes >= (qint64(1) << 20))
        return inUnits(20, QStringLiteral("МБ"));
    if (bytes >= 1024)
        return inUnits(10, QStringLiteral("КБ"));
    const qint64 tens = bytes % 100, ones = bytes % 10;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    return QStringLiteral("%1 %2").arg(bytes).arg(few ? QStringLiteral("байта") : QStringLiteral("байт"));
}

} // namespace ravelin
