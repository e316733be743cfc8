/*
 * Runs two Syncthing processes that share a folder over loopback and steers them through their
 * REST interface. start() makes up to three attempts, and each passes through port choice,
 * generate(), configure() and launch() in that order, because every step reads what the earlier
 * ones stored in instances_. Later calls such as pause() and rescan() go through rest(), which
 * builds a request for the blocking socket client httpCall(). State changes are seen by polling in
 * waitUntil(), and a poll that fails on the way also writes error_, so its text matters only after
 * a method has reported failure.
 */
#include "syncthing_pair.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace veilnote::test {
namespace {

using namespace std::chrono_literals;

// Ports nothing listens on now, all different: each socket is held until all are found.
std::array<int, 4> freePorts() {
    std::array<int, 4> sockets{};
    std::array<int, 4> ports{};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, which lets the kernel pick a free one at bind(); getsockname() then
        // writes the chosen number back into this address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (sockets[i] < 0 ||
            ::bind(sockets[i], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // 0 marks a failure here; startOnce() looks for it before it uses the ports.
            ports[i] = 0;
        } else {
            ports[i] = ntohs(address.sin_port);
        }
    }
    // The sockets never listened or connected, so closing them frees the ports at once for
    // Syncthing to bind.
    for (const int socket : sockets) {
        if (socket >= 0) {
            ::close(socket);
        }
    }
    return ports;
}

// A status of 0 stands for a status line without a readable number, which rest() then refuses like
// any other status but 200.
struct HttpReply {
    int status = 0;
    QByteArray body;
};

// One HTTP/1.0 exchange with 127.0.0.1:port: the server closes the connection after its answer,
// so the answer is everything until then. Nothing when it cannot be had within `bound`.
std::optional<HttpReply> httpCall(int port, const QByteArray& request,
                                  std::chrono::milliseconds bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    // Only whole seconds are kept: 120000 ms becomes 120 s. `bound` must be at least one second,
    // because a zero timeval means no time limit at all. The limit applies to each blocking socket
    // call.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
    const timeval limit{static_cast<time_t>(seconds.count()), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    QByteArray answer;
    // Becomes true only when recv() returns 0, the server's orderly close. After a timeout or a
    // reset it stays false, and a partly received answer is dropped.
    bool whole = false;
    // MSG_NOSIGNAL turns a connection closed by the other end into an error return, where SIGPIPE
    // would end the test process. A partial send counts as failure too.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.constData(), static_cast<std::size_t>(request.size()), MSG_NOSIGNAL) ==
            request.size()) {
        char buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                answer.append(buffer, n);
            } else if (n < 0 && errno == EINTR) {
                // A signal handler interrupted the wait and no data was lost, so the read goes on.
                continue;
            } else {
                whole = n == 0;
                break;
            }
        }
    }
    ::close(fd);
    const qsizetype headerEnd = answer.indexOf("\r\n\r\n");
    if (!whole || !answer.startsWith("HTTP/1.") || headerEnd < 0) {
        return std::nullopt;
    }
    // "HTTP/1.0 200 OK" splits into three parts and value(1) is "200". With fewer parts value()
    // gives an empty array, hence status 0.
    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    return HttpReply{statusLine.value(1).toInt(), answer.mid(headerEnd + 4)};
}

// Sets the one element `tag` of the configuration to `value`; false when there is not exactly
// one, as in a configuration of a Syncthing that names its options otherwise.
bool setElement(QString& xml, const QString& tag, const QString& value) {
    // Matches an empty element as well, but not one with attributes or child elements. `tag` goes
    // into the pattern unescaped, so it must be a plain name.
    const QRegularExpression element(QStringLiteral("<%1>[^<]*</%1>").arg(tag));
    if (xml.count(element) != 1) {
        return false;
    }
    // `value` is not XML-escaped, and a backslash with a digit in it would be read as a capture
    // reference; the numbers, booleans and address passed here contain neither.
    xml.replace(element, QStringLiteral("<%1>%2</%1>").arg(tag, value));
    return true;
}

} // namespace

// Both programs are needed, since launch() runs syncthing as the child of timeout.
bool SyncthingPair::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("timeout")).isEmpty();
}

SyncthingPair::SyncthingPair() = default;

SyncthingPair::~SyncthingPair() {
    stop();
}

// The home is set by startOnce(), so the path means something only after start() has been called.
QString SyncthingPair::folder(Side side) const {
    return instances_[side].home + QStringLiteral("/Sync");
}

QString SyncthingPair::deviceId(Side side) const {
    return instances_[side].deviceId;
}

bool SyncthingPair::start(const QString& root, std::chrono::seconds lifetime) {
    // A port found free may be taken by another test before Syncthing listens on it: then the
    // pair is set up again on other ports.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Processes of an earlier attempt, or of an earlier start(), must be gone before their
        // homes are deleted, or they could write into them again.
        stop();
        for (const char* side : {"a", "b"}) {
            QDir(root + QLatin1Char('/') + QLatin1String(side)).removeRecursively();
        }
        if (startOnce(root, lifetime)) {
            return true;
        }
    }
    // startOnce() returns on failure without ending what it launched. stop() leaves error_ alone,
    // so the reason for the last failure remains readable.
    stop();
    return false;
}

bool SyncthingPair::startOnce(const QString& root, std::chrono::seconds lifetime) {
    const std::array<int, 4> ports = freePorts();
    for (const Side side : {a, b}) {
        Instance& instance = instances_[side];
        instance.home = root + (side == a ? QStringLiteral("/a") : QStringLiteral("/b"));
        // a takes ports[0] and ports[1], b takes ports[2] and ports[3], in each case the GUI port
        // first.
        const std::size_t first = side == a ? 0 : 2;
        instance.guiPort = ports[first];
        instance.listenPort = ports[first + 1];
        if (instance.guiPort == 0 || instance.listenPort == 0) {
            error_ = QStringLiteral("no free port on 127.0.0.1");
            return false;
        }
        if (!generate(instance)) {
            return false;
        }
    }
    // A second loop, because each configuration names the other side's device ID and listening
    // port: both instances must have been generated before either is configured.
    for (const Side side : {a, b}) {
        if (!configure(side)) {
            return false;
        }
    }
    // b first, which a dials once it runs: a call before b listens would be tried again only
    // seconds later. Each answers as itself (not another test's instance on a port taken
    // meanwhile) and listens on its port.
    for (const Side side : {b, a}) {
        if (!launch(instances_[side], lifetime)) {
            return false;
        }
        // A process that has ended also stops the wait, so a crash at startup is reported at once
        // and not after the full two minutes. The check after the wait tells the two outcomes
        // apart.
        const bool answers = waitUntil([this, side] {
            if (instances_[side].process->state() == QProcess::NotRunning) {
                return true;
            }
            const auto status = rest(side, "GET", QStringLiteral("/rest/system/status"));
            if (!status || status->value(QStringLiteral("myID")).toString() != deviceId(side)) {
                return false;
            }
            // And it listens where the other expects it.
            const QJsonValue listener =
                status->value(QStringLiteral("connectionServiceStatus"))
                    .toObject()
                    .value(QStringLiteral("tcp://127.0.0.1:%1").arg(instances_[side].listenPort));
            // A listener not yet listed is no object, so polling goes on. `error` has to be
            // present as a JSON null: a missing key would be undefined, for which isNull() is
            // false.
            return listener.isObject() &&
                   listener.toObject().value(QStringLiteral("error")).isNull();
        });
        if (!answers || instances_[side].process->state() == QProcess::NotRunning) {
            // The old error_, usually the last REST failure, becomes part of the new message.
            // Passing it and the log in one arg() call keeps a %1 inside either from being filled
            // in.
            error_ = QStringLiteral("Syncthing %1 did not come up (%2):\n%3")
                         .arg(side == a ? 'a' : 'b')
                         .arg(error_, logTail(instances_[side]));
            return false;
        }
    }
    // One look must find both sides connected; a link that only one side reports does not count
    // yet.
    if (!waitUntil([this] { return connected(a, true) && connected(b, true); })) {
        error_ = QStringLiteral("the two Syncthing instances did not connect (%1):\n%2\n%3")
                     .arg(error_, logTail(instances_[a]), logTail(instances_[b]));
        return false;
    }
    // Polling leaves refused calls in error_ while an instance is still coming up; they mean
    // nothing after success.
    error_.clear();
    return true;
}

// Creates the instance's home with its keys and config.xml, then reads back the two values the
// other methods depend on: the device ID, by which the peer knows it, and the API key, which
// rest() sends.
bool SyncthingPair::generate(Instance& instance) {
    QProcess generate;
    generate.setProcessChannelMode(QProcess::MergedChannels);
    generate.start(QStringLiteral("syncthing"),
                   {QStringLiteral("generate"), QStringLiteral("--home"), instance.home,
                    QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    // waitForFinished() is false both on a timeout and when the program could not be started. In
    // the second case the kill() below has nothing to do.
    if (!generate.waitForFinished(static_cast<int>(patience.count())) ||
        generate.exitStatus() != QProcess::NormalExit || generate.exitCode() != 0) {
        generate.kill();
        generate.waitForFinished();
        error_ =
            QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(generate.readAll());
        return false;
    }
    QFile config(instance.home + QStringLiteral("/config.xml"));
    if (!config.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("no config.xml after syncthing generate");
        return false;
    }
    const QString xml = QString::fromUtf8(config.readAll());
    // Takes the first device in the file, so it has to run before configure() adds the peer's. The
    // raw string needs its own delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    instance.deviceId = QRegularExpression(QStringLiteral(R"re(<device id="([A-Z0-9-]+)")re"))
                            .match(xml)
                            .captured(1);
    instance.apiKey = QRegularExpression(QStringLiteral("<apikey>([^<]+)</apikey>"))
                          .match(xml)
                          .captured(1)
                          .toUtf8();
    // captured(1) is empty when a pattern did not match, so this catches a configuration laid out
    // differently.
    if (instance.deviceId.isEmpty() || instance.apiKey.isEmpty()) {
        error_ = QStringLiteral("config.xml gives no device ID or API key");
        return false;
    }
    return true;
}

// Edits the generated config.xml as text, and has to do so before launch(), as Syncthing reads it
// at startup. Every edit first checks that its place exists, so an unfamiliar layout ends in an
// error and not in an instance running with default settings.
bool SyncthingPair::configure(Side side) {
    const Instance& self = instances_[side];
    const Instance& peer = instances_[side == a ? b : a];
    QFile file(self.home + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("cannot read ") + file.fileName();
        return false;
    }
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    const QString listen = QStringLiteral("tcp://127.0.0.1:%1").arg(self.listenPort);
    // Nothing reaches beyond the machine, nothing is announced or reported, and a lost
    // connection is tried again at once.
    const std::pair<const char*, QString> options[] = {
        {"listenAddress", listen},
        {"globalAnnounceEnabled", QStringLiteral("false")},
        {"localAnnounceEnabled", QStringLiteral("false")},
        {"relaysEnabled", QStringLiteral("false")},
        {"natEnabled", QStringLiteral("false")},
        {"stunKeepaliveStartS", QStringLiteral("0")},
        {"stunKeepaliveMinS", QStringLiteral("0")},
        {"urAccepted", QStringLiteral("-1")},
        {"crashReportingEnabled", QStringLiteral("false")},
        {"autoUpgradeIntervalH", QStringLiteral("0")},
        {"startBrowser", QStringLiteral("false")},
        {"reconnectionIntervalS", QStringLiteral("1")},
        // A busy machine must not starve it.
        {"setLowPriority", QStringLiteral("false")},
    };
    for (const auto& [tag, value] : options) {
        if (!setElement(xml, QLatin1String(tag), value)) {
            error_ = QStringLiteral("config.xml has no single <%1>").arg(QLatin1String(tag));
            return false;
        }
    }
    // Anchored at <gui> because devices have <address> elements too. The two groups keep the text
    // around the address, which is put back unchanged.
    const QRegularExpression gui(QStringLiteral(R"((<gui [^>]*>\s*<address>)[^<]*(</address>))"));
    const QRegularExpressionMatch guiAddress = gui.match(xml);
    if (!guiAddress.hasMatch()) {
        error_ = QStringLiteral("config.xml has no GUI address");
        return false;
    }
    xml.replace(guiAddress.capturedStart(0), guiAddress.capturedLength(0),
                guiAddress.captured(1) + QStringLiteral("127.0.0.1:%1").arg(self.guiPort) +
                    guiAddress.captured(2));
    // The shared folder (conflict copies kept, as by default) and the other device. Only a dials
    // b; b takes a's calls. When both dial at once, one of the handshakes can wait out Syncthing's
    // 20-second Hello timeout, and both do at every resume.
    const QString peerAddress = side == a
                                    ? QStringLiteral("tcp://127.0.0.1:%1").arg(peer.listenPort)
                                    : QStringLiteral("dynamic");
    // The first arg() call fills %1 to %5 in one pass and the second fills %6. The % in
    // minDiskFree has no digit after it, so it stays as it is. The folder path is escaped because
    // it stands inside an XML attribute.
    const QString shared =
        QStringLiteral(
            "    <folder id=\"%1\" label=\"%1\" path=\"%2\" type=\"sendreceive\" "
            "rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\" "
            "ignorePerms=\"false\" autoNormalize=\"true\">\n"
            "        <filesystemType>basic</filesystemType>\n"
            "        <device id=\"%3\" introducedBy=\"\"></device>\n"
            "        <device id=\"%4\" introducedBy=\"\"></device>\n"
            "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
            "        <maxConflicts>10</maxConflicts>\n"
            "        <markerName>.stfolder</markerName>\n"
            "    </folder>\n"
            "    <device id=\"%4\" name=\"%5\" compression=\"metadata\" introducer=\"false\">\n"
            "        <address>%6</address>\n"
            "        <paused>false</paused>\n"
            "        <autoAcceptFolders>false</autoAcceptFolders>\n"
            "    </device>\n")
            .arg(folderId(), folder(side).toHtmlEscaped(), self.deviceId, peer.deviceId,
                 side == a ? QStringLiteral("b") : QStringLiteral("a"))
            .arg(peerAddress);
    // Inserting just before <gui> makes the folder and the device its siblings, directly under the
    // root element. The four leading spaces are part of the search and must match the generated
    // indentation.
    const qsizetype guiAt = xml.indexOf(QLatin1String("    <gui "));
    if (guiAt < 0) {
        error_ = QStringLiteral("config.xml has no <gui>");
        return false;
    }
    xml.insert(guiAt, shared);
    // The folder and its marker, as Syncthing expects a folder it was given to be.
    if (!QDir().mkpath(folder(side) + QStringLiteral("/.stfolder"))) {
        error_ = QStringLiteral("cannot make ") + folder(side);
        return false;
    }
    // Truncation keeps no tail of the old text. The sizes compared are UTF-8 bytes, which can be
    // more than the characters in `xml`.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(xml.toUtf8()) != xml.toUtf8().size()) {
        error_ = QStringLiteral("cannot write ") + file.fileName();
        return false;
    }
    return true;
}

// Starts timeout(1) with syncthing as its child, so the process ID held here is also that of the
// group stop() signals. The parent-death signal is tied to the thread that starts the process, so
// start() must be called on a thread that lives as long as the pair is needed.
bool SyncthingPair::launch(Instance& instance, std::chrono::seconds lifetime) {
    instance.process = std::make_unique<QProcess>();
    QProcess& process = *instance.process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Whatever looks up the home directory lands in the instance's own folder and not in that of
    // the user running the test.
    environment.insert(QStringLiteral("HOME"), instance.home);
    environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // logTail() reads this file. Standard error goes there too, through the merged channels.
    process.setStandardOutputFile(instance.home + QStringLiteral("/syncthing.log"));
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Ends with the test process, however that ends; timeout(1) passes the signal on to its
    // process group, which it leads.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // With the default lifetime of 900, SIGTERM comes after 900 seconds and SIGKILL ten seconds
    // later if that was not enough. A lifetime of 0 would switch timeout's limit off.
    process.start(QStringLiteral("timeout"),
                  {QStringLiteral("--kill-after=10"), QString::number(lifetime.count()),
                   QStringLiteral("syncthing"), QStringLiteral("serve"), QStringLiteral("--home"),
                   instance.home, QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                   QStringLiteral("--no-upgrade")});
    // This only shows that timeout itself started. If syncthing then fails to run, timeout exits,
    // and startOnce() notices that the process has ended.
    if (!process.waitForStarted()) {
        error_ = QStringLiteral("cannot start syncthing: ") + process.errorString();
        return false;
    }
    return true;
}

void SyncthingPair::stop() {
    // Both are told first, then waited for.
    for (Instance& instance : instances_) {
        // processId() is 0 once the process has ended, and kill() with 0 would signal the test's
        // own process group.
        if (instance.process && instance.process->processId() > 0) {
            // The leader is signalled directly as well: just after the start, timeout may not have
            // made its group yet, and a signal to the group would then reach nobody.
            const auto group = static_cast<pid_t>(instance.process->processId());
            ::kill(-group, SIGTERM);
            ::kill(group, SIGTERM);
        }
    }
    for (Instance& instance : instances_) {
        if (!instance.process) {
            continue;
        }
        // Read before waiting, because QProcess forgets the ID when the process ends, while the
        // group may still have members.
        const auto group = static_cast<pid_t>(instance.process->processId());
        instance.process->waitForFinished(static_cast<int>(patience.count()));
        // The monitor and Syncthing itself are in the group too: all of them end.
        const auto groupEnded = [group] {
            // Signal 0 delivers nothing and only tests whether the group exists; ESRCH means that
            // no member is left.
            return ::kill(-group, 0) != 0 && errno == ESRCH;
        };
        // What is still there after 20 seconds is killed outright, and the end of the group is
        // awaited once more.
        if (group > 0 && !waitUntil(groupEnded, std::chrono::seconds(20))) {
            ::kill(-group, SIGKILL);
            waitUntil(groupEnded);
        }
        // Lets QProcess collect a leader that ended only through the SIGKILL, before the object is
        // destroyed. It returns at once if the process has already finished.
        instance.process->waitForFinished(5000);
        instance.process.reset();
    }
}

std::optional<QJsonObject> SyncthingPair::rest(Side side, const char* method, const QString& target,
                                               const QByteArray& body) {
    const Instance& instance = instances_[side];
    // Version 1.0 matters: httpCall() takes the closing of the connection as the end of the
    // answer, and a connection kept open would run into its time limit.
    QByteArray request = QByteArray(method) + ' ' + target.toUtf8() + " HTTP/1.0\r\n";
    request += "Host: 127.0.0.1:" + QByteArray::number(instance.guiPort) + "\r\n";
    request += "X-API-Key: " + instance.apiKey + "\r\n";
    if (!body.isEmpty()) {
        request += "Content-Type: application/json\r\n";
    }
    // The length is sent even for an empty body, as 0, and counts bytes because `body` is already
    // encoded.
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const std::optional<HttpReply> reply = httpCall(instance.guiPort, request, patience);
    if (!reply) {
        error_ = QStringLiteral("%1 %2: no answer").arg(QLatin1String(method), target);
        return std::nullopt;
    }
    if (reply->status != 200) {
        error_ = QStringLiteral("%1 %2: %3 %4")
                     .arg(QLatin1String(method), target)
                     .arg(reply->status)
                     .arg(QString::fromUtf8(reply->body.trimmed()));
        return std::nullopt;
    }
    // A body that is no JSON object gives an empty object, still a success. pause(), resume() and
    // rescan() rely on this, as they only ask whether there was an answer.
    return QJsonDocument::fromJson(reply->body).object();
}

// True only when both flags agree with `expected`: connected and not paused, or not connected and
// paused. A failed call or an unlisted peer gives false for either value, so the opposite of
// connected(side, true) is not connected(side, false).
bool SyncthingPair::connected(Side side, bool expected) {
    const auto connections = rest(side, "GET", QStringLiteral("/rest/system/connections"));
    if (!connections) {
        return false;
    }
    const QJsonObject peer = connections->value(QStringLiteral("connections"))
                                 .toObject()
                                 .value(deviceId(side == a ? b : a))
                                 .toObject();
    return peer.value(QStringLiteral("connected")).toBool() == expected &&
           peer.value(QStringLiteral("paused")).toBool() == !expected;
}

// PATCH changes only the field it names, so the peer's address and other settings survive. If the
// second call fails, the first side stays paused.
bool SyncthingPair::pause() {
    for (const Side side : {a, b}) {
        if (!rest(side, "PATCH",
                  QStringLiteral("/rest/config/devices/") + deviceId(side == a ? b : a),
                  R"({"paused": true})")) {
            return false;
        }
    }
    return waitUntil([this] { return connected(a, false) && connected(b, false); });
}

// b has no address to dial, since its entry for a is "dynamic" and discovery is off. The
// connection returns when a dials again, which its one-second reconnection interval keeps short.
bool SyncthingPair::resume() {
    for (const Side side : {a, b}) {
        if (!rest(side, "PATCH",
                  QStringLiteral("/rest/config/devices/") + deviceId(side == a ? b : a),
                  R"({"paused": false})")) {
            return false;
        }
    }
    return waitUntil([this] { return connected(a, true) && connected(b, true); });
}

bool SyncthingPair::rescan(Side side) {
    // The folder ID goes into the query as it is, so it must need no URL escaping.
    return rest(side, "POST", QStringLiteral("/rest/db/scan?folder=") + folderId()).has_value();
}

bool SyncthingPair::writeFile(const QString& path, const QByteArray& bytes,
                              const QDateTime& modified) {
    // Hidden and named as Syncthing names its own temporaries, so that a scan meanwhile takes it
    // for what it is and leaves it out.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/t/a/Sync/note.txt" becomes "/t/a/Sync/.syncthing.note.txt.tmp". Without a slash,
    // lastIndexOf() gives -1, the directory part is empty and the whole path is the name.
    const QString temporary = path.left(slash + 1) + QStringLiteral(".syncthing.") +
                              path.mid(slash + 1) + QStringLiteral(".tmp");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        return false;
    }
    // Closing flushes the buffered bytes; a write after utimensat() would set the modification
    // time to now.
    file.close();
    // 1500 ms splits into 1 s and 500000000 ns. A moment before 1970 that is not on a full second
    // gives a negative remainder, which utimensat() refuses, so the result is false.
    const qint64 ms = modified.toMSecsSinceEpoch();
    const timespec times[2] = {
        {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000},
        {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000}};
    // The time is set before the rename, so the file appears under its name with its final bytes
    // and time together. Both names lie in one directory, which lets rename() replace the old file
    // in a single step.
    return ::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0) == 0 &&
           ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(path).constData()) == 0;
}

// An empty file gives an empty array, so a caller can tell it from a file that could not be
// opened.
std::optional<QByteArray> SyncthingPair::contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return file.readAll();
}

bool SyncthingPair::waitUntil(const std::function<bool()>& reached,
                              std::chrono::milliseconds bound) {
    // The steady clock is unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Looked at before the deadline, so the condition is tested at least once even with a
        // bound of zero, and once more after the last pause. A call to `reached` is not cut short:
        // one that uses rest() can block beyond `bound`.
        if (reached()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Between two looks the thread's events go on: an editor under test keeps working.
        if (QCoreApplication::instance() != nullptr &&
            QCoreApplication::instance()->thread() == QThread::currentThread()) {
            // Other timers and slots of this thread run inside this loop, so objects the caller
            // uses may change, or even be deleted, during a wait.
            QEventLoop loop;
            QTimer::singleShot(25, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            std::this_thread::sleep_for(25ms);
        }
    }
}

QString SyncthingPair::logTail(const Instance& instance) const {
    QFile log(instance.home + QStringLiteral("/syncthing.log"));
    if (!log.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(no log)");
    }
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Of 100 entries the last 30 are kept, from index 70; with 12 the start is clamped to 0 and
    // all are kept. A final newline adds an empty entry that counts as one of the 30.
    return QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 30)).join('\n'));
}

} // namespace veilnote::test
