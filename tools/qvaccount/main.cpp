// qvaccount: the console's online accounts on the command line, in the
// place of the console's account pages.
#include "tools/qvaccount/AccountCommands.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    qvaccount::AccountCommands::Settings settings;
    settings.accounts = qvaccount::AccountList::DefaultPath();
    if (const char* service = std::getenv("QV_ONLINE_SERVICE"))
        settings.service = service;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--service" || arg == "--accounts" || arg == "--ca-file") && i + 1 < argc) {
            (arg == "--service" ? settings.service : arg == "--accounts" ? settings.accounts : settings.caFile) =
                argv[++i];
        } else if (arg == "--allow-plaintext") {
            settings.allowPlaintext = true;
        } else if (arg == "--mark-read") {
            settings.markRead = true;
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "qvaccount: unknown option %s\n", arg.c_str());
            return 2;
        } else {
            args.push_back(arg);
        }
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = qvaccount::AccountCommands(settings, std::cin).Run(args);
    curl_global_cleanup();
    return status;
}
