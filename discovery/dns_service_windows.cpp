#include "discovery/dns_service_windows.h"

namespace discovery {
namespace {

template <typename Call>
void lookUp(HMODULE library, const char* name, Call& call) {
    const FARPROC found = GetProcAddress(library, name);
    // Through a pointer to a function of no arguments, which any other may be cast from.
    call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

}  // namespace

const DnsServiceCalls& dnsServiceCalls() {
    static const DnsServiceCalls calls = [] {
        DnsServiceCalls found;
        const HMODULE library = LoadLibraryW(L"dnsapi.dll");
        if (library == nullptr) return found;
        lookUp(library, "DnsServiceConstructInstance", found.constructInstance);
        lookUp(library, "DnsServiceFreeInstance", found.freeInstance);
        lookUp(library, "DnsServiceRegister", found.registerService);
        lookUp(library, "DnsServiceDeRegister", found.deregisterService);
        lookUp(library, "DnsServiceBrowse", found.browse);
        lookUp(library, "DnsServiceBrowseCancel", found.browseCancel);
        lookUp(library, "DnsServiceResolve", found.resolve);
        lookUp(library, "DnsServiceResolveCancel", found.resolveCancel);
        lookUp(library, "DnsFree", found.free);
        return found;
    }();
    return calls;
}

std::wstring wideText(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                         int(utf8.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(),
                        size);
    return wide;
}

std::string utf8Text(const wchar_t* wide) {
    if (wide == nullptr || *wide == L'\0') return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.resize(std::size_t(size - 1));
    return text;
}

}  // namespace discovery
