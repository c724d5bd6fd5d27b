/*
 * Runs a real nginx process for the lifetime of one object. The constructor picks a port, writes
 * the configuration, starts the process and blocks until a connection succeeds or it gives up. It
 * reports no error itself, so callers must check ready() before using port().
 */
#pragma once

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace ravelin::test {

// nginx on a free loopback port serving the folder `root`; its configuration, pid file,
// logs and temporary files all live in the folder `dir`. Stopped when destroyed.
class NginxServer {
public:
    static constexpr char kBinary[] = "/usr/sbin/nginx";
    static bool available() { return QFile::exists(QString::fromLatin1(kBinary)); }

    NginxServer(const QString& dir, const QString& root) {
        {
            // Listening on port 0 lets the system choose a free port. The inner scope closes the
            // probe, so nginx can bind that port afterwards.
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, 0))
                port_ = probe.serverPort();
        }
        // With daemon and master process off, nginx stays in the process that QProcess started, so
        // terminating that one stops the server.
        const QByteArray config = QStringLiteral(R"(daemon off;
master_process off;
worker_processes 1;
pid %1/nginx.pid;
error_log %1/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path %1/client;
    proxy_temp_path %1/proxy;
    fastcgi_temp_path %1/fastcgi;
    uwsgi_temp_path %1/uwsgi;
    scgi_temp_path %1/scgi;
    types { text/html html; }
    keepalive_requests 100000;
    server {
        listen 127.0.0.1:%2;
        root %3;
    }
}
)")
                                      .arg(dir)
                                      .arg(port_)
                                      .arg(root)
                                      .toUtf8();
        QFile file(dir + QStringLiteral("/nginx.conf"));
        // Returning here leaves ready_ false and nothing started.
        if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
            return;
        // Closing flushes the buffered text, so nginx reads a complete configuration.
        file.close();
        process_.start(QString::fromLatin1(kBinary),
                       {QStringLiteral("-p"), dir, QStringLiteral("-c"), file.fileName(),
                        QStringLiteral("-e"), dir + QStringLiteral("/error.log")});
        // Each round waits up to 100 ms for a connection and then sleeps 50 ms, so 100 rounds take
        // about 15 s at most.
        for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port_);
            if (probe.waitForConnected(100)) {
                ready_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~NginxServer() {
        process_.terminate();
        // Also false when the process never ran, and kill() then does nothing.
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool ready() const { return ready_; }
    quint16 port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
    bool ready_ = false;
};

} // namespace ravelin::test
