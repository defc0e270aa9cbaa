// SPDX-License-Identifier: GPL-3.0-or-later
//
// The stand-in request processor as an in-process COM server DLL (corvix-standin.dll), for the
// COM layer's tests only. It registers itself under QuickBooks' request-processor class id, so a
// client asking for that class gets the stand-in (see standinprocessor.h for how it answers).
// Never register it on a computer with QuickBooks: it would take the real processor's place.
#include "standinprocessor.h"

#include <olectl.h>
#include <windows.h>

#include <atomic>
#include <iterator>
#include <new>
#include <string>

namespace {

HMODULE serverModule = nullptr;
std::atomic<LONG> serverLocks{0};

// The one class object; it lives as long as the DLL, so it counts no references.
class ClassFactory final : public IClassFactory
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interfaceId, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(interfaceId, IID_IUnknown) || IsEqualIID(interfaceId, IID_IClassFactory)) {
            *object = static_cast<IClassFactory *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer,
                                             REFIID interfaceId,
                                             void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto *processor = new (std::nothrow) standin::StandInProcessor();
        if (!processor)
            return E_OUTOFMEMORY;
        const HRESULT result = processor->QueryInterface(interfaceId, object);
        processor->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override
    {
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }
};

ClassFactory classFactory;

// "CLSID\{45F5708E-...}" under a classes root.
std::wstring classKeyPath()
{
    wchar_t classText[40] = {};
    StringFromGUID2(standin::processorClassId, classText, static_cast<int>(std::size(classText)));
    return std::wstring(L"CLSID\\") + classText;
}

LSTATUS setString(HKEY key, const wchar_t *name, const std::wstring &value)
{
    return RegSetValueExW(key,
                          name,
                          0,
                          REG_SZ,
                          reinterpret_cast<const BYTE *>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Writes the class's keys under the classes root.
LSTATUS registerUnder(HKEY classesRoot, const std::wstring &dllPath)
{
    HKEY classKey = nullptr;
    LSTATUS status = RegCreateKeyExW(classesRoot,
                                     classKeyPath().c_str(),
                                     0,
                                     nullptr,
                                     0,
                                     KEY_WRITE,
                                     nullptr,
                                     &classKey,
                                     nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    HKEY serverKey = nullptr;
    status = setString(classKey, nullptr, L"Corvix stand-in request processor (tests only)");
    if (status == ERROR_SUCCESS)
        status = RegCreateKeyExW(classKey,
                                 L"InprocServer32",
                                 0,
                                 nullptr,
                                 0,
                                 KEY_WRITE,
                                 nullptr,
                                 &serverKey,
                                 nullptr);
    if (status == ERROR_SUCCESS) {
        status = setString(serverKey, nullptr, dllPath);
        if (status == ERROR_SUCCESS)
            status = setString(serverKey, L"ThreadingModel", L"Apartment");
        RegCloseKey(serverKey);
    }
    RegCloseKey(classKey);
    return status;
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        serverModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID interfaceId, LPVOID *object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(classId, standin::processorClassId))
        return CLASS_E_CLASSNOTAVAILABLE;
    return classFactory.QueryInterface(interfaceId, object);
}

STDAPI DllCanUnloadNow()
{
    return standin::liveObjects() == 0 && serverLocks == 0 ? S_OK : S_FALSE;
}

// Registers the class for this DLL: machine-wide (HKEY_CLASSES_ROOT, which Wine and an
// administrator can write), or else for the current user (HKEY_CURRENT_USER\Software\Classes,
// which Windows merges into the classes root for that user).
STDAPI DllRegisterServer()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(serverModule, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return SELFREG_E_CLASS;
    if (registerUnder(HKEY_CLASSES_ROOT, path) == ERROR_SUCCESS)
        return S_OK;
    HKEY userClasses = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Classes",
                        0,
                        nullptr,
                        0,
                        KEY_WRITE,
                        nullptr,
                        &userClasses,
                        nullptr)
        != ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    const LSTATUS status = registerUnder(userClasses, path);
    RegCloseKey(userClasses);
    return status == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

// Removes the class from both places DllRegisterServer may have written it.
STDAPI DllUnregisterServer()
{
    const std::wstring classKey = classKeyPath();
    const std::wstring userClassKey = L"Software\\Classes\\" + classKey;
    const LSTATUS machine = RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey.c_str());
    const LSTATUS user = RegDeleteTreeW(HKEY_CURRENT_USER, userClassKey.c_str());
    const auto removed = [](LSTATUS status) {
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    };
    return removed(machine) && removed(user) ? S_OK : SELFREG_E_CLASS;
}

// Test hooks: objects alive, and objects released after their thread had left COM.
extern "C" LONG WINAPI CorvixStandInLiveObjects()
{
    return standin::liveObjects();
}

extern "C" LONG WINAPI CorvixStandInLateReleases()
{
    return standin::lateReleases();
}
