/*
 * Turns account names into SIDs and SID text, and converts GUIDs to and from their registry text.
 * GetUserSidString builds on LookupAccountSid, which on success hands over a process-heap block
 * that the caller must release with HeapFree. Failed lookups and conversions come back as 0, an
 * empty string or the zero GUID, so callers have to test the result.
 */
#include <ovelcmd/engine/account_text.h>

#include <ovel/unique_handle.h>

#include <objbase.h>
#include <sddl.h>

#include <cwctype>
#include <new>

namespace ovelcmd {

namespace {

constexpr DWORD kInitialSidBytes = 128;
constexpr DWORD kInitialDomainChars = 16;

// The registry form only: CLSIDFromString would also resolve a ProgID.
bool IsRegistryGuidText(const std::wstring& text) noexcept {
    // The 38 characters are 32 hex digits, 4 hyphens and 2 braces. Indexes count the opening
    // brace, so the first hyphen is at 9, after eight digits.
    if (text.size() != 38 || text.front() != L'{' || text.back() != L'}') return false;
    for (std::size_t i = 1; i < 37; ++i) {
        const bool hyphen = i == 9 || i == 14 || i == 19 || i == 24;
        if (hyphen ? text[i] != L'-' : !std::iswxdigit(text[i])) return false;
    }
    return true;
}

}  // namespace

int LookupAccountSid(const std::wstring& accountName, PSID* sid) noexcept {
    if (!sid) return 0;
    *sid = nullptr;
    HANDLE heap = ::GetProcessHeap();
    DWORD sid_bytes = kInitialSidBytes;
    DWORD domain_chars = kInitialDomainChars;
    void* sid_buffer = ::HeapAlloc(heap, HEAP_ZERO_MEMORY, sid_bytes);
    void* domain = ::HeapAlloc(heap, HEAP_ZERO_MEMORY, domain_chars * sizeof(wchar_t));
    int result = 0;
    // The buffers grow to the reported sizes; two rounds are enough unless
    // the account changes in between.
    for (int attempt = 0; attempt < 3 && sid_buffer && domain; ++attempt) {
        SID_NAME_USE use;
        if (::LookupAccountNameW(nullptr, accountName.c_str(), sid_buffer, &sid_bytes, static_cast<wchar_t*>(domain),
                                 &domain_chars, &use)) {
            result = 1;
            break;
        }
        // Only a too-small buffer is worth another round, with the sizes the call has just stored;
        // any other error, such as an unknown account, ends with 0.
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
        // A failed HeapReAlloc leaves the old block allocated, so the old pointer is kept until
        // success and can still be freed below.
        void* grown_sid = ::HeapReAlloc(heap, HEAP_ZERO_MEMORY, sid_buffer, sid_bytes);
        if (!grown_sid) break;
        sid_buffer = grown_sid;
        void* grown_domain = ::HeapReAlloc(heap, HEAP_ZERO_MEMORY, domain, domain_chars * sizeof(wchar_t));
        if (!grown_domain) break;
        domain = grown_domain;
    }
    if (domain) ::HeapFree(heap, 0, domain);
    if (result) {
        *sid = sid_buffer;
    } else if (sid_buffer) {
        ::HeapFree(heap, 0, sid_buffer);
    }
    return result;
}

std::wstring GetUserSidString(const std::wstring& accountName) noexcept {
    std::wstring text;
    PSID sid = nullptr;
    if (!LookupAccountSid(accountName, &sid)) return text;
    ovel::UniqueLocal<wchar_t*> converted;
    if (::ConvertSidToStringSidW(sid, converted.put()) && converted) {
        // The copy can throw, which would end the process in this noexcept function; caught here,
        // the SID is still freed below.
        try {
            text = converted.get();
        } catch (const std::bad_alloc&) {
            text.clear();
        }
        converted.reset();
    }
    ::HeapFree(::GetProcessHeap(), 0, sid);
    return text;
}

GUID StringToGuid(const std::wstring& text) noexcept {
    GUID guid = {};
    if (!IsRegistryGuidText(text)) return guid;
    if (FAILED(::CLSIDFromString(text.c_str(), &guid))) guid = GUID{};
    return guid;
}

std::wstring GuidToString(const GUID& guid) {
    wchar_t buffer[128] = {};
    const int n = ::StringFromGUID2(guid, buffer, 128);
    return n > 0 ? std::wstring(buffer) : std::wstring();
}

std::wstring FormatGuidText(const std::wstring& text, int braces) {
    // With 1, "x{ab}y" gives "ab", the text inside the first pair; other values drop just the
    // brace characters and give "xaby".
    if (braces == 1) {
        const std::size_t open = text.find(L'{');
        const std::size_t from = open == std::wstring::npos ? 0 : open + 1;
        const std::size_t close = text.find(L'}', from);
        return text.substr(from, close == std::wstring::npos ? std::wstring::npos : close - from);
    }
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'{' && c != L'}') out += c;
    return out;
}

}  // namespace ovelcmd
