// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "irequestprocessor3.h"

#include <memory>
#include <string>

namespace processor::com {

// QuickBooks' request processor over COM, without Qt: the five operations of IRequestProcessor3
// that Corvix uses, with UTF-16 strings (std::wstring) at the boundary and ComError for every
// failure. See irequestprocessor3.h for the interface itself.
//
// Life cycle, all on one thread:
//  1. The constructor initialises COM on the calling thread (a single-threaded apartment, as the
//     request processor's class asks for; a thread already in the multithreaded apartment is used
//     as it is) and creates the object. A class that is not registered means QuickBooks is not
//     installed, reported as such (notInstalledDescription).
//  2. openConnection, beginSession, processRequest..., endSession, closeConnection. The object
//     checks the call order itself and fails with QuickBooks' texts; this class adds no checks.
//  3. The destructor releases the object and only then uninitialises COM on the thread, in that
//     order: an interface released after CoUninitialize may point into an unloaded server DLL.
//     It does not end a session or close a connection; the caller does that first.
//
// A failed call throws ComError whose description is the object's own IErrorInfo description,
// unchanged, or, when the object gave none, the HRESULT with QuickBooks' text for it
// (failureDescription).
class RequestProcessorClient
{
public:
    // The class id may name another class that answers IRequestProcessor3 (tests use a stand-in
    // server). Throws ComError.
    explicit RequestProcessorClient(const CLSID &classId = requestProcessorClassId);
    ~RequestProcessorClient();
    RequestProcessorClient(const RequestProcessorClient &) = delete;
    RequestProcessorClient &operator=(const RequestProcessorClient &) = delete;

    std::wstring processRequest(const std::wstring &ticket, const std::wstring &request);
    void openConnection(const std::wstring &applicationId, const std::wstring &applicationName);
    void closeConnection();
    // Returns the session ticket. An empty company file means the one QuickBooks has open.
    std::wstring beginSession(const std::wstring &companyFile,
                              QBFileMode mode = qbFileOpenDoNotCare);
    void endSession(const std::wstring &ticket);
    std::wstring currentCompanyFileName(const std::wstring &ticket);

private:
    // Joins the calling thread to a COM apartment for the lifetime of the client.
    class Apartment
    {
    public:
        Apartment();
        ~Apartment();
        Apartment(const Apartment &) = delete;
        Apartment &operator=(const Apartment &) = delete;

    private:
        bool m_initialised = false;
    };

    struct Release
    {
        void operator()(IUnknown *object) const { object->Release(); }
    };

    // Throws ComError for a failed result of a call on the object.
    static void check(HRESULT result);

    // Declared in this order so that the object is released before the apartment goes.
    Apartment m_apartment;
    std::unique_ptr<IRequestProcessor3, Release> m_processor;
};

} // namespace processor::com
