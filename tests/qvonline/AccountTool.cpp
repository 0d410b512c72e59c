/*
 * Drives the qvaccount program through the shell and gives tests its results from two sources: the
 * text it printed, and the JSON list file it was pointed at.
 */
#include "tests/qvonline/AccountTool.h"

#include "tests/qvonline/ServiceProcess.h"
#include "tests/support/CommandRun.h"

namespace qvtest {

std::string AccountTool::Run(const std::string& args, const std::string& service, const std::string& input,
                             int* status) const
{
    std::string command = BinaryPath("qvaccount") + " --accounts " + m_file;
    if (!service.empty())
        command += " --service " + service;
    // Joins standard error to the output, so that a refusal's message reaches the test too.
    command += " " + args + " 2>&1";
    // A pipeline's status is that of its last command, so the status is still qvaccount's and not
    // printf's.
    if (!input.empty())
        command = "printf '%s\\n' '" + input + "' | " + command;
    const tCommandOutcome run = RunCommand(command);
    if (status)
        *status = run.status;
    return run.output;
}

std::string AccountTool::Create(const std::string& name, const std::string& service) const
{
    const std::string output = Run("create " + name, service);
    const std::string marker = "recovery code: ";
    const std::size_t at = output.find(marker);
    // Output without the marker gives "", while a cut-off code comes back shorter than 64.
    return at == std::string::npos ? "" : output.substr(at + marker.size(), 64);
}

TestAccount AccountTool::Read(const std::string& name) const
{
    TestAccount account;
    account.name = name;
    const nlohmann::json list = nlohmann::json::parse(ReadFile(m_file), nullptr, false);
    if (!list.is_object() || !list["accounts"].is_array())
        return account;
    // Runs to the end without a break: of two entries with the same name the later one counts.
    for (const auto& entry : list["accounts"])
        if (entry.value("name", "") == name) {
            account.userId = entry.value("user_id", std::uint64_t {0});
            account.credential = entry.value("credential", "");
        }
    return account;
}

} // namespace qvtest
