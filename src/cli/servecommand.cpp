// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "commandsupport.h"

#include "service/httpserver.h"
#include "service/passwordstore.h"
#include "service/qwcfile.h"
#include "service/stopsignals.h"
#include "service/webconnectorservice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifndef Q_OS_WIN
#include <termios.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

// The default of --user; parser.value(user) returns it when --user is not given.
const QString defaultUser = QStringLiteral("corvix");
// Measured in QString characters, that is UTF-16 code units.
constexpr int minimumPasswordLength = 8;

const char *const serveHelp
    = "Usage: corvix-cli serve [--listen ADDRESS:PORT] [--certificate FILE --key FILE]\n"
      "       corvix-cli serve --qwc FILE [--url URL] [--user NAME]\n"
      "       corvix-cli serve --set-password [--user NAME]\n"
      "\n"
      "Runs Corvix as a web service for the QuickBooks Web Connector, which calls it from the\n"
      "computer where QuickBooks runs and sends the jobs queued with 'corvix-cli queue' to\n"
      "QuickBooks, one job per session. The service answers at /qbwc.\n"
      "\n"
      "--listen ADDRESS:PORT  Where to listen. Default 0.0.0.0:8443 with a certificate,\n"
      "                       127.0.0.1:8080 without one. Port 0 picks a free port.\n"
      "--certificate FILE     The service's TLS certificate (PEM, the chain may follow).\n"
      "--key FILE             Its private key (PEM, not encrypted). Without a certificate the\n"
      "                       service speaks plain HTTP, and only on the loopback address.\n"
      "--qwc FILE             Writes the Web Connector's application file for this service.\n"
      "--url URL              The service's address as the Web Connector reaches it (https://,\n"
      "                       or http:// for localhost); default https://HOSTNAME:8443/qbwc.\n"
      "--user NAME            The Web Connector's user name (default corvix).\n"
      "--set-password         Sets the user's password: typed twice at a terminal, otherwise\n"
      "                       read from the first line of standard input. Only a salted hash\n"
      "                       is kept.\n";

// Where the service's log lines go: the error stream, one time-stamped line each.
struct ServiceLog
{
    QTextStream &stream;
    // Each line starts with the local time to the second, and Qt::endl flushes it at once.
    void operator()(const QString &line) const
    {
        stream << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
               << ' ' << line << Qt::endl;
    }
};

// Reads a new password. When standard input is not a terminal, one line is read with no
// confirmation; at a terminal it is asked for twice with echo turned off where the platform
// allows.
std::optional<QString> readPassword(Console console)
{
    if (!isTerminal(stdin)) {
        std::string line;
        // Fails only when nothing at all could be read; a last line without a line end still
        // counts. An empty line gives an empty password, which setPassword then rejects for its
        // length.
        if (!std::getline(std::cin, line) && line.empty())
            return std::nullopt;
        // Drops the carriage return of a CRLF line end, so it does not become part of the
        // password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return QString::fromStdString(line);
    }
#ifndef Q_OS_WIN
    termios saved{};
    // When the terminal settings cannot be read, echo stays on and the password is visible as it
    // is typed; the settings are restored only if they were changed.
    const bool echoOff = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (echoOff) {
        termios silent = saved;
        // Only ECHO is cleared; TCSAFLUSH also discards any input typed before the prompt.
        silent.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
#endif
    // Prompts go to the error stream, keeping standard output free. The line end after reading
    // replaces the newline that echo would have shown.
    auto ask = [&console](const char *prompt) {
        console.err << prompt << Qt::flush;
        std::string line;
        std::getline(std::cin, line);
        console.err << Qt::endl;
        return QString::fromStdString(line);
    };
    const QString first = ask("Password: ");
    const QString second = ask("The same password again: ");
#ifndef Q_OS_WIN
    // Echo is restored before the passwords are compared, so a mismatch also leaves the terminal
    // as it was.
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
#endif
    if (first != second) {
        console.err << "ERROR: The two passwords differ; nothing was changed." << Qt::endl;
        return std::nullopt;
    }
    return first;
}

int setPassword(const QString &userName, Console console)
{
    const std::optional<QString> password = readPassword(console);
    if (!password)
        return Failure;
    // For example, a password of 7 characters is rejected here, before the password store is
    // touched.
    if (password->size() < minimumPasswordLength) {
        console.err << "ERROR: The password must have at least " << minimumPasswordLength
                    << " characters; nothing was changed." << Qt::endl;
        return Failure;
    }
    service::PasswordStore store;
    if (const common::Status stored = store.setPassword(userName, *password); !stored) {
        console.err << "ERROR: " << stored.error() << Qt::endl;
        return Failure;
    }
    console.out << "The password of the Web Connector user \"" << userName << "\" is set."
                << Qt::endl;
    return Success;
}

int writeQwc(const QString &path, const QString &url, const QString &userName, Console console)
{
    // The default address uses the lowercased local host name and port 8443, the port that serve
    // listens on by default with a certificate.
    const QString address = url.isEmpty()
        ? QStringLiteral("https://%1:8443/qbwc").arg(QHostInfo::localHostName().toLower())
        : url;
    if (const common::Status written = service::writeQwcFile(path, {address, userName}); !written) {
        console.err << "ERROR: " << written.error() << Qt::endl;
        return Failure;
    }
    console.out << "Wrote " << QDir::toNativeSeparators(path) << " for " << address << " (user \""
                << userName << "\")." << Qt::endl;
    return Success;
}

// ADDRESS:PORT, [IPv6]:PORT or a port alone.
bool parseListen(const QString &text, QHostAddress &address, quint16 &port)
{
    // The last colon is the one used, so "[::1]:8080" splits into "[::1]" and "8080" rather than
    // at a colon inside the address.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QString host = text.left(colon);
    // Brackets are removed only when both are present; "[::1]" becomes "::1".
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool read = false;
    // toUInt fails on an empty or non-numeric port, and read stays false.
    const uint number = text.mid(colon + 1).toUInt(&read);
    // The host must be a literal IP address, so a name such as "localhost" or an empty host fails;
    // port 0 passes and lets the system choose one.
    if (!read || number > 65535 || !address.setAddress(host))
        return false;
    port = quint16(number);
    return true;
}

std::optional<QSslConfiguration> tlsConfiguration(const QString &certificatePath,
                                                  const QString &keyPath,
                                                  Console console)
{
    // Checked first, so a missing TLS backend is reported before the certificate or key files are
    // read.
    if (!QSslSocket::supportsSsl()) {
        console.err << "ERROR: HTTPS is not available: Qt's OpenSSL TLS plugin or OpenSSL is "
                       "missing (on Debian: libqt6network6 and libssl3)."
                    << Qt::endl;
        return std::nullopt;
    }
    // Every PEM certificate in the file is read, in file order, and all of them are used as the
    // chain.
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificatePath);
    if (chain.isEmpty()) {
        console.err << "ERROR: " << QDir::toNativeSeparators(certificatePath)
                    << " holds no PEM certificate." << Qt::endl;
        return std::nullopt;
    }
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        console.err << "ERROR: Cannot read " << QDir::toNativeSeparators(keyPath) << ": "
                    << keyFile.errorString() << Qt::endl;
        return std::nullopt;
    }
    const QByteArray keyBytes = keyFile.readAll();
    // The same bytes are tried as RSA, then as EC; no passphrase is given, so an encrypted key is
    // null for both and ends in the error below.
    QSslKey key(keyBytes, QSsl::Rsa);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec);
    if (key.isNull()) {
        console.err << "ERROR: " << QDir::toNativeSeparators(keyPath)
                    << " holds no unencrypted PEM private key (RSA or EC)." << Qt::endl;
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // Clients are not asked for a certificate; callers log in with the password store's user names
    // and passwords.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

int serve(const QString &listen, const QString &certificate, const QString &key, Console console)
{
    // The certificate alone decides HTTPS; runServe has already rejected a certificate given
    // without a key, and a key without a certificate.
    const bool secure = !certificate.isEmpty();
    QHostAddress address;
    quint16 port = 0;
    const QString where = listen.isEmpty()
        ? (secure ? QStringLiteral("0.0.0.0:8443") : QStringLiteral("127.0.0.1:8080"))
        : listen;
    if (!parseListen(where, address, port)) {
        console.err << "ERROR: --listen takes ADDRESS:PORT, for example 127.0.0.1:8080, not "
                    << where << Qt::endl;
        return UsageError;
    }
    // A non-loopback address without a certificate is a usage error, reported before any file or
    // store is read.
    if (!secure && !address.isLoopback()) {
        console.err << "ERROR: Without a certificate the service speaks plain HTTP, which it "
                       "serves only on the loopback address (127.0.0.1 or ::1). Give "
                       "--certificate and --key to serve HTTPS on "
                    << address.toString() << '.' << Qt::endl;
        return UsageError;
    }
    std::optional<QSslConfiguration> tls;
    if (secure) {
        tls = tlsConfiguration(certificate, key, console);
        if (!tls)
            return Failure;
    }

    service::PasswordStore passwords;
    // Failing to read the store and the store having no users are separate errors; the service
    // does not start in either case.
    const common::Result<bool> hasUsers = passwords.hasUsers();
    if (!hasUsers) {
        console.err << "ERROR: " << hasUsers.error() << Qt::endl;
        return Failure;
    }
    if (!*hasUsers) {
        console.err << "ERROR: No Web Connector user has a password yet: run 'corvix-cli serve "
                       "--set-password' first."
                    << Qt::endl;
        return Failure;
    }

    // One log is shared by the service and the HTTP server and writes to the error stream, so
    // standard output gets only the "Listening on" line.
    const ServiceLog log{console.err};
    // The service is started before the server listens, so no request reaches it before it has
    // started.
    service::WebConnectorService webConnector(service::serviceDatabasePath(), log);
    if (const common::Status started = webConnector.start(); !started) {
        console.err << "ERROR: " << started.error() << Qt::endl;
        return Failure;
    }
    // With no TLS configuration the server speaks plain HTTP.
    service::HttpServer server(webConnector, tls, log);
    if (!server.listen(address, port)) {
        console.err << "ERROR: Cannot listen on " << where << ": " << server.errorString()
                    << Qt::endl;
        return Failure;
    }
    // The bound address and port are read back from the server, so with port 0 the line shows the
    // port that was chosen; an IPv6 address is put in brackets as URLs write it.
    QString shown = server.serverAddress().toString();
    if (server.serverAddress().protocol() == QAbstractSocket::IPv6Protocol)
        shown = QLatin1Char('[') + shown + QLatin1Char(']');
    console.out << "Listening on " << (secure ? "https" : "http") << "://" << shown << ':'
                << server.serverPort() << "/qbwc" << Qt::endl;
    // Stop signals are hooked before the event loop starts; exec returns once they quit the
    // application, and the stop line is logged after it returns.
    service::quitOnStopSignals();
    const int status = QCoreApplication::exec();
    log(QStringLiteral("Stopping: sessions end and running jobs are recorded"));
    // Any exit status other than 0 from the event loop is reported as Failure.
    return status == 0 ? Success : Failure;
}

} // namespace

int runServe(const QStringList &arguments, Console console)
{
    // The options carry no description of their own, because help prints serveHelp instead of the
    // parser's text.
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QString(),
                                    QStringLiteral("ADDRESS:PORT"));
    const QCommandLineOption certificate(QStringLiteral("certificate"),
                                         QString(),
                                         QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("key"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption qwc(QStringLiteral("qwc"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption url(QStringLiteral("url"), QString(), QStringLiteral("URL"));
    // Given a default, so value(user) is never empty unless set explicitly to blanks; isSet(user)
    // is still true only when --user appears.
    const QCommandLineOption user(QStringLiteral("user"),
                                  QString(),
                                  QStringLiteral("NAME"),
                                  defaultUser);
    const QCommandLineOption setPasswordOption(QStringLiteral("set-password"));
    parser.addOptions({listen, certificate, key, qwc, url, user, setPasswordOption});
    const QString help = QString::fromLatin1(serveHelp);
    // parse treats the first element as the program name, so one is put in front of the command's
    // arguments.
    if (!parser.parse(QStringList{QStringLiteral("corvix-cli")} + arguments))
        return usageError(console, parser.errorText(), help);
    if (parser.isSet(QStringLiteral("help"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(console, QStringLiteral("serve takes no file"), help);
    const QString userName = parser.value(user).trimmed();
    if (userName.isEmpty())
        return usageError(console, QStringLiteral("--user needs a name"), help);

    // Any of --listen, --certificate or --key means serving; for example, --qwc together with
    // --listen counts two uses and is rejected.
    const bool serving = parser.isSet(listen) || parser.isSet(certificate) || parser.isSet(key);
    if (int(serving) + int(parser.isSet(qwc)) + int(parser.isSet(setPasswordOption)) > 1)
        return usageError(console,
                          QStringLiteral("--qwc, --set-password and serving are separate uses"),
                          help);
    // At most one use is set by now, so the order of these checks only decides which function
    // runs.
    if (parser.isSet(setPasswordOption))
        return setPassword(userName, console);
    if (parser.isSet(qwc))
        return writeQwc(parser.value(qwc), parser.value(url), userName, console);
    // Only serving remains here, and it takes neither --url nor --user.
    if (parser.isSet(url) || parser.isSet(user))
        return usageError(console,
                          QStringLiteral("--url and --user go with --qwc or "
                                         "--set-password"),
                          help);
    // For example, --certificate without --key is rejected here, before serve reads either file.
    if (parser.isSet(certificate) != parser.isSet(key))
        return usageError(console, QStringLiteral("--certificate and --key go together"), help);
    return serve(parser.value(listen), parser.value(certificate), parser.value(key), console);
}

} // namespace cli
