// qvaccount: the console's online accounts on the command line, in the
// place of the console's account pages.
#include "tools/qvaccount/AccountCommands.h"
#include "tools/qvonline/ToolCommandLine.h"

#include <curl/curl.h>

#include <cstdlib>
#include <iostream>

// Settings are filled in layers, and the order matters: the default list path and
// QV_ONLINE_SERVICE go in first, then the declared options are bound to the same fields, so an
// option on the command line has the last word over the environment.
int main(int argc, char** argv)
{
    qvaccount::AccountCommands::Settings settings;
    settings.accounts = qvaccount::AccountList::DefaultPath();
    if (const char* service = std::getenv("QV_ONLINE_SERVICE"))
        settings.service = service;
    qvtools::ToolCommandLine line(
        "qvaccount", "usage: qvaccount [option...] COMMAND [NAME]",
        "Keeps this console's online accounts (names, ids, device credentials; never a pass code)\n"
        "in a list only its owner may read, which the game reads with --online-accounts.");
    line.Value("--service", "URL", "the online service (else the account's own; QV_ONLINE_SERVICE)", settings.service);
    // The help text is joined here, before Parse runs, so it names the default path even when
    // --accounts is given on the same command line.
    line.Value("--accounts", "FILE", "the account list (" + settings.accounts + ")", settings.accounts);
    line.Value("--ca-file", "FILE", "certificates to trust instead of the system's", settings.caFile);
    line.Flag("--allow-plaintext", "send credentials over plain HTTP beyond the loopback", settings.allowPlaintext);
    line.Flag("--mark-read", "messages: mark the messages shown as read", settings.markRead);
    line.Epilogue("commands:\n"
                  "  create NAME          a new account on the service, added here (prints its recovery code once)\n"
                  "  link NAME            an existing account, with its recovery code read from standard input\n"
                  "  set-pass-code NAME   four buttons from standard input (up down left right x y black white\n"
                  "                       left-trigger right-trigger), or none; to change or clear a code that\n"
                  "                       is set, then the current code's four buttons, or recovery CODE\n"
                  "  list                 the accounts of this console\n"
                  "  remove NAME          forget the account on this console\n"
                  "  messages NAME        the service's messages for the account\n"
                  "  accept-invite NAME   keep the account's newest game invitation for the next start\n"
                  "  auto-sign-in NAME|off  the account signed in automatically, or none\n");
    // Parsing and the check for a command come before libcurl is set up, so these early returns
    // have nothing to tear down.
    if (!line.Parse(argc, argv))
        return line.ExitStatus();
    const std::vector<std::string>& args = line.Operands();
    if (args.empty())
        return line.Refuse("no command given");
    // libcurl wants its global setup once, before other use of the library. AccountCommands is a
    // temporary that dies at the end of the next statement, so what it holds is released before
    // curl_global_cleanup runs. Giving it a name in this scope would turn that order round.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int status = qvaccount::AccountCommands(settings, std::cin).Run(args);
    curl_global_cleanup();
    return qvtools::ToolCommandLine::Finish("qvaccount", status);
}
