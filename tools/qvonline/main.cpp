// qvonline: the online service consoles reach over HTTP (accounts, sign-ins,
// advertised sessions), with its administration on the command line.
#include "tools/qvonline/AdminCommands.h"
#include "tools/qvonline/Database.h"
#include "tools/qvonline/HttpServer.h"
#include "tools/qvonline/Migrations.h"
#include "tools/qvonline/Secrets.h"
#include "tools/qvonline/ServiceCore.h"
#include "tools/qvonline/ServiceOptions.h"
#include "tools/qvonline/ServiceRouter.h"
#include "tools/qvonline/ToolCommandLine.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>

using namespace qvonline;

namespace {

// False means the file could not be opened. An empty file gives true with an empty string, so it
// is left to the caller, or to whatever takes the text, to refuse one.
bool ReadText(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Brings the schema up to date, starts listening, then stays in the sweep loop until a stop
// signal. Returns 1 when any step before the loop fails and 0 after an orderly stop. The stop
// signals must already be blocked in the calling thread, or they would take their default action
// instead of waiting for sigtimedwait.
int Serve(const ServiceOptions& options, Database& database, ServiceCore& core, const sigset_t& stopSignals)
{
    std::string error;
    {
        // The inner block ends this borrow before the server starts, so the main thread holds no
        // connection while requests are handled.
        auto db = database.Borrow();
        if (!db || !Migrations::Apply(*db, error)) {
            std::fprintf(stderr, "qvonline: %s\n", db ? error.c_str() : "the database cannot be reached");
            return 1;
        }
    }
    ServiceRouter router(core);
    // The handler keeps a reference to router, so router must be declared before server: locals
    // are destroyed in reverse order, and the server goes first.
    HttpServer server([&router](const HttpRequest& request) { return router.Handle(request); });
    HttpServer::Settings settings;
    settings.address = options.listenAddress;
    settings.port = options.listenPort;
    settings.threads = options.threads;
    settings.maxConnectionsPerAddress = options.maxConnectionsPerAddress;
    // With no certificate named, both TLS texts stay empty and the key option is not looked at.
    // With one named, the key file must be readable as well.
    if (!options.tlsCertificate.empty() &&
        (!ReadText(options.tlsCertificate, settings.tlsCertificate) || !ReadText(options.tlsKey, settings.tlsKey))) {
        std::fprintf(stderr, "qvonline: cannot read the TLS certificate or key\n");
        return 1;
    }
    if (!server.Start(settings, error)) {
        std::fprintf(stderr, "qvonline: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "qvonline: serving on %s://%s:%u\n", options.tlsCertificate.empty() ? "http" : "https",
                 options.listenAddress.c_str(), server.Port());
    // The main thread sweeps what expired until SIGTERM or SIGINT.
    for (;;) {
        // A timeout gives -1, which matches neither signal, so a sweep runs about once a second,
        // while a stop signal ends the wait at once.
        timespec wait {1, 0};
        const int signal = sigtimedwait(&stopSignals, nullptr, &wait);
        if (signal == SIGTERM || signal == SIGINT)
            break;
        // When no connection can be borrowed, this round is skipped and the next one tries again a
        // second later.
        if (auto sweeper = database.Borrow())
            core.Sweep(*sweeper);
    }
    server.Stop();
    std::fprintf(stderr, "qvonline: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Blocked before any thread starts, so that only sigtimedwait takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    ServiceOptions options;
    std::string error;
    int status = 0;
    if (!options.Parse(argc, argv, status))
        return status;
    Secrets secrets;
    // Initialise stands first because the cost is set only once libsodium has started.
    if (!Secrets::Initialise() || !secrets.SetCost(options.pwhashCost)) {
        std::fprintf(stderr, "qvonline: libsodium failed to start, or --pwhash-cost is not min, interactive, "
                             "moderate or default\n");
        return 2;
    }
    Database database;
    if (!database.Open(options.database, error)) {
        std::fprintf(stderr, "qvonline: %s\n", error.c_str());
        return 1;
    }
    ServiceCore core(database, secrets, options);
    if (!options.command.empty() && options.command[0] == "migrate") {
        auto db = database.Borrow();
        if (!db || !Migrations::Apply(*db, error)) {
            std::fprintf(stderr, "qvonline: migrate: %s\n", db ? error.c_str() : "the database cannot be reached");
            return 1;
        }
        std::printf("schema version %d\n", Migrations::Latest());
        return qvtools::ToolCommandLine::Finish("qvonline", 0);
    }
    // The schema must match exactly: with a latest version of 5, say, both 4 and 6 are refused.
    // Only migrate and serving change the schema, never an admin command.
    if (!options.command.empty() && options.command[0] == "admin") {
        auto db = database.Borrow();
        int version = 0;
        if (!db || !Migrations::VersionOf(*db, version, error) || version != Migrations::Latest()) {
            std::fprintf(stderr, "qvonline admin: the database's schema is not this program's: run migrate\n");
            return 1;
        }
        return qvtools::ToolCommandLine::Finish("qvonline", AdminCommands(core).Run(options.command));
    }
    if (!options.command.empty()) {
        std::fprintf(stderr, "qvonline: unknown command '%s'\n(qvonline --help lists the commands)\n",
                     options.command[0].c_str());
        return 2;
    }
    // The pepper is asked for only here, after migrate and admin have returned, so neither of them
    // needs the file.
    if (options.pepperFile.empty() || !secrets.LoadPepper(options.pepperFile, error)) {
        std::fprintf(stderr, "qvonline: %s\n", options.pepperFile.empty() ? "--pepper-file is required" : error.c_str());
        return 1;
    }
    return Serve(options, database, core, stopSignals);
}
