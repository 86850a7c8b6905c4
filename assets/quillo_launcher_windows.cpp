// The Start menu's shortcut starts this, the Windows twin of quillo-launcher.in: it starts
// Quillo in a folder of the user's own, %APPDATA%\Quillo, made when missing, since Quillo
// keeps its settings file in the folder it is started in, and one shortcut serves every user
// of an install for all users. Built as a GUI program, so that no console opens but Quillo's
// own. Quillo finds its pictures beside quillo.exe.
#include <shlobj.h>
#include <windows.h>

#include <string>

namespace {

void complain(const std::wstring& text) {
    MessageBoxW(nullptr, text.c_str(), L"Quillo", MB_OK | MB_ICONERROR);
}

// The folder this launcher is in, without a trailing backslash; empty when it cannot be told.
std::wstring ownFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    PWSTR appData = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &appData))) {
        complain(L"Quillo cannot find your application data folder (%APPDATA%).");
        return 1;
    }
    const std::wstring folder = std::wstring(appData) + L"\\Quillo";
    CoTaskMemFree(appData);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        complain(L"Quillo cannot make its folder " + folder + L".");
        return 1;
    }

    const std::wstring program = ownFolder() + L"\\quillo.exe";
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &started)) {
        complain(L"Quillo cannot start " + program + L".");
        return 1;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
