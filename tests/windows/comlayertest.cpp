// SPDX-License-Identifier: GPL-3.0-or-later
//
// The COM layer (src/processor/com/, without its Qt adapter) against the stand-in request
// processor (standin/), run under Wine by tools/windows-check in a fresh prefix.
//
// Usage: corvix-comlayer-test [path of corvix-standin.dll]
// (by default the DLL beside the program). The program registers the stand-in itself, after
// checking that the class is not registered yet, and unregisters it at the end. Its last line is
// "N passed, M failed"; the exit status is 0 only when every case passed.
#include "processor/com/bstr.h"
#include "processor/com/comerror.h"
#include "processor/com/requestprocessorclient.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using processor::com::ComError;
using processor::com::fromUtf8;
using processor::com::quickBooksErrorText;
using processor::com::RequestProcessorClient;
using processor::com::toUtf8;

namespace {

// ---- A small test runner: a case passes when all its expectations hold and nothing escapes.

class Case
{
public:
    // Records what when the condition fails; the case carries on, so one run reports every failed
    // expectation.
    void expect(bool condition, const std::string &what)
    {
        if (!condition)
            m_failures.push_back(what);
    }
    // Records both strings in UTF-8 on indented lines of their own, since the report is printed
    // with printf.
    void expectEqual(const std::wstring &actual,
                     const std::wstring &expected,
                     const std::string &what)
    {
        if (actual != expected)
            m_failures.push_back(what + "\n      expected: " + toUtf8(expected)
                                 + "\n      actual:   " + toUtf8(actual));
    }
    const std::vector<std::string> &failures() const { return m_failures; }

private:
    // The case passes only while this list stays empty.
    std::vector<std::string> m_failures;
};

// Totals over all cases, printed on the last line and deciding the exit status.
int passedCount = 0;
int failedCount = 0;

// Runs body with a fresh Case; a ComError or other std::exception escaping it becomes one more
// failure, so the cases after it still run.
void runCase(const std::string &name, const std::function<void(Case &)> &body)
{
    Case result;
    try {
        body(result);
    } catch (const ComError &error) {
        // 16 bytes hold "0x", eight hex digits and the terminator.
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(error.code()));
        result.expect(false, std::string("unexpected failure ") + code + ": " + error.what());
    } catch (const std::exception &error) {
        result.expect(false, std::string("unexpected exception: ") + error.what());
    }
    if (result.failures().empty()) {
        ++passedCount;
        std::printf("PASS %s\n", name.c_str());
    } else {
        ++failedCount;
        std::printf("FAIL %s\n", name.c_str());
        for (const std::string &failure : result.failures())
            std::printf("    %s\n", failure.c_str());
    }
    // Flushing after each case makes each result appear as soon as it is known, even when stdout
    // is a buffered pipe.
    std::fflush(stdout);
}

// Turns a literal such as 0x80040416, too large for the signed HRESULT, into one explicitly, so
// the brace-initialised tables below need no narrowing conversion.
constexpr HRESULT code(unsigned long value)
{
    return static_cast<HRESULT>(value);
}

// Formats a code as "0x" and eight upper-case hex digits, so E_FAIL reads 0x80004005.
std::string hex(HRESULT value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// Runs a call that must fail; returns its error, or nothing (recorded as a failure) if it did not.
std::optional<ComError> failureOf(Case &test, const std::function<void()> &call)
{
    // Only ComError is caught here; any other exception goes on to runCase.
    try {
        call();
    } catch (const ComError &error) {
        return error;
    }
    // Reached only when the call returned normally.
    test.expect(false, "the call succeeded, a failure was expected");
    return std::nullopt;
}

// The words by which the import run tells the three session failures apart.
std::vector<std::wstring> classifierWords(const std::wstring &description)
{
    // Words come back in the listed order, so a test can demand exactly one of them.
    std::vector<std::wstring> found;
    for (const wchar_t *word :
         {L"is not running", L"Could not determine", L"This application is not allowed"}) {
        if (description.find(word) != std::wstring::npos)
            found.emplace_back(word);
    }
    return found;
}

std::size_t occurrences(const std::wstring &text, const std::wstring &part)
{
    std::size_t count = 0;
    // The search resumes one past each match, so overlapping matches count: "aa" in "aaa" counts
    // 2.
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---- The stand-in server DLL.

struct StandIn
{
    // Each pointer stays null when the DLL lacks that export; the registration case checks all
    // four before calling any.
    HMODULE module = nullptr;
    HRESULT(WINAPI *registerServer)() = nullptr;
    HRESULT(WINAPI *unregisterServer)() = nullptr;
    // Counters the final case reads: objects still alive, and objects released after
    // CoUninitialize.
    LONG(WINAPI *liveObjects)() = nullptr;
    LONG(WINAPI *lateReleases)() = nullptr;
};

// Function is deduced from the field passed in, so each pointer gets the type it is declared with;
// a missing export leaves it null, as GetProcAddress returns null then.
template<typename Function>
void resolve(HMODULE module, const char *name, Function &function)
{
    // GetProcAddress returns a generic function pointer; void (*)() converts without a warning.
    function
        = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::wstring besideProgram(const std::wstring &fileName)
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // With neither separator in the path, find_last_of gives npos, npos + 1 wraps to 0, and the
    // bare file name is returned.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + fileName;
}

// A minimal request, also used by the call-order cases, where its content never gets looked at.
const std::wstring hostQuery
    = L"<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRq onError=\"stopOnError\">"
      L"<HostQueryRq/></QBXMLMsgsRq></QBXML>";

} // namespace

int main(int argumentCount, char **arguments)
{
    // The argument is read as UTF-8 and widened for LoadLibraryW.
    const std::wstring dllPath
        = argumentCount > 1 ? fromUtf8(arguments[1]) : besideProgram(L"corvix-standin.dll");

    // Creating a client for a class id nobody registers must fail with REGDB_E_CLASSNOTREG, with a
    // description that starts with the not-installed text and names the id in braces.
    runCase("class not registered: an unknown class id reads as QuickBooks not installed",
            [](Case &test) {
                // A class id that nothing registers.
                const CLSID nowhere
                    = {0x6A1C0DE5, 0x0B0E, 0x4C3A, {0x9E, 0x51, 0x2D, 0x77, 0x10, 0xC0, 0xFF, 0xEE}};
                // The constructor is where the COM object gets created, so merely building the
                // client is the call expected to fail.
                const auto error = failureOf(test, [&] { RequestProcessorClient client(nowhere); });
                // failureOf has already recorded a failure when the call succeeded, so the case
                // just stops.
                if (!error)
                    return;
                test.expect(error->code() == REGDB_E_CLASSNOTREG, "code " + hex(error->code()));
                test.expect(error->description().starts_with(L"QuickBooks is not installed"),
                            "description: " + std::string(error->what()));
                test.expect(error->description().find(L"{6A1C0DE5-0B0E-4C3A-9E51-2D7710C0FFEE}")
                                != std::wstring::npos,
                            "the description names the class: " + std::string(error->what()));
            });

    runCase("class not registered: the request processor's class before the stand-in is registered",
            [](Case &test) {
                // The default constructor uses the request processor's own class, not yet
                // registered at this point.
                const auto error = failureOf(test, [] { RequestProcessorClient client; });
                if (!error)
                    return;
                test.expect(error->code() == REGDB_E_CLASSNOTREG, "code " + hex(error->code()));
                test.expect(error->description().starts_with(L"QuickBooks is not installed"),
                            "description: " + std::string(error->what()));
            });

    StandIn standIn;
    standIn.module = LoadLibraryW(dllPath.c_str());
    if (standIn.module) {
        resolve(standIn.module, "DllRegisterServer", standIn.registerServer);
        resolve(standIn.module, "DllUnregisterServer", standIn.unregisterServer);
        resolve(standIn.module, "CorvixStandInLiveObjects", standIn.liveObjects);
        resolve(standIn.module, "CorvixStandInLateReleases", standIn.lateReleases);
    }
    bool registered = false;
    runCase("the stand-in server registers itself", [&](Case &test) {
        test.expect(standIn.module != nullptr, "cannot load " + toUtf8(dllPath));
        test.expect(standIn.registerServer && standIn.unregisterServer && standIn.liveObjects
                        && standIn.lateReleases,
                    "the DLL lacks an export");
        // Stops before calling through a null pointer.
        if (!test.failures().empty())
            return;
        const HRESULT result = standIn.registerServer();
        test.expect(result == S_OK, "DllRegisterServer: " + hex(result));
        registered = result == S_OK;
    });
    if (!registered) {
        // Every case from here on needs the stand-in.
        std::printf("%d passed, %d failed\n", passedCount, failedCount);
        // The totals line is printed before this early exit with status 1.
        return 1;
    }

    runCase("a full exchange: connection, session, HostQuery, a list request, end, close",
            [&](Case &test) {
                RequestProcessorClient client;
                // Exactly one object exists while this client lives; the final case expects none
                // once every client is gone.
                test.expect(standIn.liveObjects() == 1, "one object while the client lives");
                client.openConnection(L"330", L"Corvix");
                // An empty company file: the one QuickBooks has open.
                const std::wstring ticket = client.beginSession(L"");
                test.expect(!ticket.empty(), "BeginSession gives a ticket");

                const std::wstring host = client.processRequest(ticket, hostQuery);
                test.expect(host.find(L"<HostQueryRs statusCode=\"0\" statusSeverity=\"Info\"")
                                != std::wstring::npos,
                            "HostQuery answered: " + toUtf8(host));
                test.expect(occurrences(host, L"<SupportedQBXMLVersion>") == 19,
                            "versions 1.0 to 16.0 listed");
                test.expect(host.find(L"<SupportedQBXMLVersion>16.0</SupportedQBXMLVersion>")
                                != std::wstring::npos,
                            "16.0 among them");

                // Request ids come back as sent, so text outside ASCII must survive the way
                // there (UTF-16 into a BSTR) and back; the names are in Windows-1252's range and
                // beyond it (the euro sign, a character outside the basic plane).
                const std::wstring list
                    = L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><?qbxml version=\"13.0\"?>"
                      L"<QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
                      L"<AccountAddRq requestID=\"1\"><AccountAdd><Name>Café Income</Name>"
                      L"<AccountType>Income</AccountType></AccountAdd></AccountAddRq>"
                      L"<CustomerQueryRq requestID=\"Café-€-\U0001F3E0\"><FullName>Ann &amp; Bo"
                      L"</FullName></CustomerQueryRq>"
                      L"<ItemQueryRq requestID=\"3\"/>"
                      L"</QBXMLMsgsRq></QBXML>";
                const std::wstring response = client.processRequest(ticket, list);
                const std::wstring ok
                    = L" statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\"/>";
                // Each request must get its own status element carrying its id and exactly these
                // OK attributes.
                const std::size_t account = response.find(L"<AccountAddRs requestID=\"1\"" + ok);
                const std::size_t customer
                    = response.find(L"<CustomerQueryRs requestID=\"Café-€-\U0001F3E0\"" + ok);
                const std::size_t item = response.find(L"<ItemQueryRs requestID=\"3\"" + ok);
                test.expect(account != std::wstring::npos && customer != std::wstring::npos
                                && item != std::wstring::npos,
                            "a status per request: " + toUtf8(response));
                // Comparing positions checks that the answers come back in the order the requests
                // were sent.
                test.expect(account < customer && customer < item, "in the order sent");

                client.endSession(ticket);
                client.closeConnection();
            });

    runCase("a long request and response (beyond 64K characters) pass whole", [&](Case &test) {
        RequestProcessorClient client;
        client.openConnection(L"330", L"Corvix");
        // A named company file opens a session here as well as the empty name.
        const std::wstring ticket = client.beginSession(L"C:\\Books\\Big Company.qbw");
        std::wstring request = L"<QBXML><QBXMLMsgsRq onError=\"continueOnError\">";
        for (int number = 1; number <= 3000; ++number)
            request += L"<ItemNonInventoryQueryRq requestID=\"" + std::to_wstring(number)
                + L"\"><FullName>Lumber ÷ " + std::to_wstring(number)
                + L"</FullName></ItemNonInventoryQueryRq>";
        request += L"</QBXMLMsgsRq></QBXML>";
        const std::wstring response = client.processRequest(ticket, request);
        // All 3000 statuses and the last id present show that neither text was cut at any length.
        test.expect(occurrences(response, L"statusCode=\"0\"") == 3000, "3000 statuses");
        test.expect(response.find(L"requestID=\"3000\"") != std::wstring::npos, "the last one");
        client.endSession(ticket);
        client.closeConnection();
    });

    // One session failure: the company file that provokes it, the HRESULT it must give, and the
    // one classifier word its description must carry.
    struct SessionFailure
    {
        const char *name;
        const wchar_t *companyFile;
        HRESULT code;
        const wchar_t *classifierWord;
    };
    // The three failures the import run explains to the user, each recognised by its own words.
    const SessionFailure sessionFailures[] = {
        {"QuickBooks not running", L"not-running.qbw", code(0x80040416), L"is not running"},
        {"company file not found",
         L"C:\\Company Files\\missing.qbw",
         code(0x80040406),
         L"Could not determine"},
        {"application not allowed",
         L"C:\\Bücher\\refused.qbw",
         code(0x8004041D),
         L"This application is not allowed"},
    };
    // Each failure gets its own case and its own fresh client.
    for (const SessionFailure &failure : sessionFailures) {
        runCase(std::string("BeginSession fails, description unchanged: ") + failure.name,
                [&](Case &test) {
                    RequestProcessorClient client;
                    client.openConnection(L"330", L"Corvix");
                    const auto error
                        = failureOf(test, [&] { client.beginSession(failure.companyFile); });
                    if (!error)
                        return;
                    // The code must come through as the object returned it.
                    test.expect(error->code() == failure.code, "code " + hex(error->code()));
                    // The object's own description, as it stands: no code in front of it.
                    test.expectEqual(error->description(),
                                     std::wstring(quickBooksErrorText(failure.code)),
                                     "description");
                    // Exactly one classifier word is found, so no failure can be taken for
                    // another.
                    test.expect(classifierWords(error->description())
                                    == std::vector<std::wstring>{failure.classifierWord},
                                "classified by \"" + toUtf8(failure.classifierWord) + "\" alone");
                    // The failed session leaves the connection usable.
                    const std::wstring ticket = client.beginSession(L"");
                    // The session opened after the failure is ended and the connection closed, so
                    // nothing is left alive for the final count.
                    client.endSession(ticket);
                    client.closeConnection();
                });
    }

    runCase("a failure without IErrorInfo: the code in hex with QuickBooks' text", [](Case &test) {
        RequestProcessorClient client;
        client.openConnection(L"330", L"Corvix");
        // A failure with a description first: its description must not carry over to the next
        // failure, which has none.
        failureOf(test, [&] { client.beginSession(L"refused.qbw"); });
        // This second failure brings no description, so the client builds one: the code in hex, a
        // colon, and the text quickBooksErrorText has for it.
        const auto error = failureOf(test, [&] { client.beginSession(L"no-error-info.qbw"); });
        if (!error)
            return;
        test.expectEqual(error->description(),
                         L"0x80040408: Could not start QuickBooks.",
                         "description");
    });

    runCase("a failure without IErrorInfo and outside QuickBooks' codes: the system's text",
            [](Case &test) {
                RequestProcessorClient client;
                client.openConnection(L"330", L"Corvix");
                const auto error
                    = failureOf(test, [&] { client.beginSession(L"unknown-failure.qbw"); });
                if (!error)
                    return;
                // E_FAIL has no text among QuickBooks' codes, so the system's message follows the
                // hex code.
                test.expect(error->code() == E_FAIL, "code " + hex(error->code()));
                // "0x80004005: " is 12 characters, so a longer description proves some text
                // follows it.
                test.expect(error->description().starts_with(L"0x80004005: ")
                                && error->description().size() > 12,
                            "description: " + std::string(error->what()));
            });

    // A call sequence on a fresh client and the code its last call must fail with.
    struct OrderCase
    {
        const char *name;
        std::function<void(RequestProcessorClient &)> calls; // the last call must fail
        HRESULT code;
    };
    // Each entry breaks the order of calls the processor enforces: open, begin, process, end,
    // close.
    const OrderCase orderCases[] = {
        {"ProcessRequest before OpenConnection",
         [](RequestProcessorClient &client) { client.processRequest(L"", hostQuery); },
         code(0x8004040F)},
        {"BeginSession before OpenConnection",
         [](RequestProcessorClient &client) { client.beginSession(L""); },
         code(0x8004040F)},
        {"CloseConnection before OpenConnection",
         [](RequestProcessorClient &client) { client.closeConnection(); },
         code(0x8004040F)},
        {"OpenConnection twice",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             client.openConnection(L"330", L"Corvix");
         },
         code(0x80040412)},
        {"OpenConnection without an application name",
         [](RequestProcessorClient &client) { client.openConnection(L"330", L""); },
         code(0x80040415)},
        {"ProcessRequest before BeginSession",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             client.processRequest(L"", hostQuery);
         },
         code(0x8004040C)},
        {"BeginSession twice",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             client.beginSession(L"");
             client.beginSession(L"");
         },
         code(0x80040411)},
        {"ProcessRequest with another ticket",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             client.beginSession(L"");
             // A ticket other than the one BeginSession issued is refused with its own code.
             client.processRequest(L"{00000000-0000-0000-0000-000000000000}", hostQuery);
         },
         code(0x8004040D)},
        {"ProcessRequest after EndSession",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             const std::wstring ticket = client.beginSession(L"");
             client.endSession(ticket);
             // After EndSession the ticket fails with the same code as before any BeginSession.
             client.processRequest(ticket, hostQuery);
         },
         code(0x8004040C)},
        {"ProcessRequest after CloseConnection",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             const std::wstring ticket = client.beginSession(L"");
             client.closeConnection();
             // After CloseConnection the ticket fails with the same code as before any
             // OpenConnection.
             client.processRequest(ticket, hostQuery);
         },
         code(0x8004040F)},
        {"a request that is not qbXML",
         [](RequestProcessorClient &client) {
             client.openConnection(L"330", L"Corvix");
             const std::wstring ticket = client.beginSession(L"");
             // A request cut off before its end tags is refused as not qbXML.
             client.processRequest(ticket, L"<QBXML><QBXMLMsgsRq>");
         },
         code(0x80040400)},
    };
    for (const OrderCase &order : orderCases) {
        runCase(std::string("call order: ") + order.name, [&](Case &test) {
            // A new client for each entry, so no state carries over from one entry to the next.
            RequestProcessorClient client;
            const auto error = failureOf(test, [&] { order.calls(client); });
            if (!error)
                return;
            test.expect(error->code() == order.code,
                        "code " + hex(error->code()) + ", expected " + hex(order.code));
            // The description must be exactly QuickBooks' text for the code, with no hex code in
            // front.
            test.expectEqual(error->description(),
                             std::wstring(quickBooksErrorText(order.code)),
                             "description");
        });
    }

    // Every client above has gone out of scope by now, so both counters must be zero.
    runCase("every object was released, each before its thread left COM", [&](Case &test) {
        test.expect(standIn.liveObjects() == 0,
                    std::to_string(standIn.liveObjects()) + " objects still alive");
        test.expect(standIn.lateReleases() == 0,
                    std::to_string(standIn.lateReleases())
                        + " objects released after "
                          "CoUninitialize");
    });

    // Unregistering must take the class away again, so creating a client fails as it did at the
    // start.
    runCase("once unregistered, the class reads as QuickBooks not installed again", [&](Case &test) {
        const HRESULT result = standIn.unregisterServer();
        test.expect(result == S_OK, "DllUnregisterServer: " + hex(result));
        const auto error = failureOf(test, [] { RequestProcessorClient client; });
        if (error)
            test.expect(error->code() == REGDB_E_CLASSNOTREG, "code " + hex(error->code()));
    });

    std::printf("%d passed, %d failed\n", passedCount, failedCount);
    // Any failed case, the ones in this final step included, turns the exit status to 1.
    return failedCount == 0 ? 0 : 1;
}
