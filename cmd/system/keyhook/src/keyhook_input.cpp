// The key hook's reads of Windows' keyboard input, alone in this unit so that
// a test program can define the same functions instead.
#include <ovelcmd/system/keyhook.h>

#include <exception>

namespace ovelcmd::keyhook {

bool ReadRawInputRecord(HRAWINPUT handle, std::string& record) noexcept {
    try {
        UINT size = 0;
        if (::GetRawInputData(handle, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 || size == 0)
            return false;
        record.assign(size, '\0');
        const UINT read = ::GetRawInputData(handle, RID_INPUT, record.data(), &size, sizeof(RAWINPUTHEADER));
        if (read == static_cast<UINT>(-1)) return false;
        if (read != record.size()) {
            ::OutputDebugStringW(L"KeyHook: raw input record size differs from the announced size\n");
            record.resize(read < record.size() ? read : record.size());
        }
        return true;
    } catch (const std::exception&) {  // no room for the record
        return false;
    }
}

SHORT ReadKeyState(int virtualKey) noexcept { return ::GetKeyState(virtualKey); }

}  // namespace ovelcmd::keyhook
