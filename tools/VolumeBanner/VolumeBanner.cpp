// VolumeBanner: shows one toast with the localised volume text of the
// language id on its command line, then ends (exit code 0 in every case).
#include <ovelmfc/app.h>

#include <ovel/com_ptr.h>
#include <ovel/toast/toast_interfaces.h>
#include <ovel/tools/language_text.h>

#include <commctrl.h>
#include <roapi.h>
#include <windows.h>
#include <winstring.h>

#include <cwchar>

namespace {

using namespace ovel::toast;

// The toast is shown under this application id; the tests expect it in front of the text.
constexpr wchar_t kApplicationId[] = L"Korvane.Settings.VolumeBanners";
constexpr wchar_t kTextKey[] = L"S_VOLUME_BANNER";

bool IsHexDigit(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f'); }

// The id becomes part of a file path: exactly four hexadecimal digits
// (ASCII only, whatever the locale counts as digits).
bool IsLanguageId(const CString& id) {
    // Checked first, so the loop below never indexes past a shorter id. An empty command line ends
    // here too.
    if (id.GetLength() != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (!IsHexDigit(id[i])) return false;
    return true;
}

// A string reference to text that outlives it.
class StringReference {
public:
    // No characters are copied: the HSTRING points at `text` and uses header_ for its bookkeeping.
    // On failure get() returns null, which callers test before use.
    explicit StringReference(const wchar_t* text) noexcept {
        if (FAILED(::WindowsCreateStringReference(text, static_cast<UINT32>(::wcslen(text)), &header_, &string_)))
            string_ = nullptr;
    }
    ~StringReference() { ::WindowsDeleteString(string_); }
    // A copy's string_ would still point into the header_ of the object it came from.
    StringReference(const StringReference&) = delete;
    StringReference& operator=(const StringReference&) = delete;
    HSTRING get() const noexcept { return string_; }

private:
    HSTRING_HEADER header_ = {};
    HSTRING string_ = nullptr;
};

// Gets the activation factory of a runtime class as the interface `iid`, which must match T. The
// name is needed for the duration of the call alone.
template <typename T>
bool GetFactory(const wchar_t* className, REFIID iid, ovel::ComPtr<T>& factory) {
    StringReference name(className);
    return name.get() && SUCCEEDED(::RoGetActivationFactory(name.get(), iid, factory.put_void()));
}

// Every failing step ends without a toast and without a message.
void ShowToast(const CString& languageId) {
    ovel::ComPtr<IToastNotificationManagerStatics> manager;
    if (!GetFactory(kToastNotificationManagerClass, IID_IToastNotificationManagerStatics, manager)) return;
    ovel::ComPtr<IXmlDocument> content;
    if (FAILED(manager->GetTemplateContent(kToastText01, content.put())) || !content) return;
    // Must stay ahead of the lookup, which builds a file name from the id.
    if (!IsLanguageId(languageId)) return;

    const CString text = ovel::tools::volumebanner::LoadLanguageText(languageId, kTextKey);
    // Covers a missing file as well as a missing key; there is no English text to fall back on.
    if (text.IsEmpty()) return;

    StringReference tag(L"text");
    ovel::ComPtr<IXmlNodeList> elements;
    UINT32 count = 0;
    if (!tag.get() || FAILED(content->GetElementsByTagName(tag.get(), elements.put())) || !elements ||
        FAILED(elements->get_Length(&count)) || count == 0)
        return;
    ovel::ComPtr<IXmlNode> first;
    if (FAILED(elements->Item(0, first.put())) || !first) return;
    // Refers to the buffer of `text`, which is declared earlier and so destroyed later; `text`
    // must not be changed while `data` is in use.
    StringReference data(text.GetString());
    ovel::ComPtr<IXmlText> textNode;
    if (!data.get() || FAILED(content->CreateTextNode(data.get(), textNode.put())) || !textNode) return;
    // AppendChild takes a node, so the text node is asked for that interface. Until it is
    // appended, the document creates it but does not show it in its tree.
    ovel::ComPtr<IXmlNode> textAsNode;
    if (FAILED(textNode->QueryInterface(IID_IXmlNode, textAsNode.put_void())) || !textAsNode) return;
    ovel::ComPtr<IXmlNode> appended;
    if (FAILED(first->AppendChild(textAsNode.get(), appended.put()))) return;

    StringReference applicationId(kApplicationId);
    ovel::ComPtr<IToastNotifier> notifier;
    if (!applicationId.get() || FAILED(manager->CreateToastNotifierWithId(applicationId.get(), notifier.put())) ||
        !notifier)
        return;
    ovel::ComPtr<IToastNotificationFactory> factory;
    if (!GetFactory(kToastNotificationClass, IID_IToastNotificationFactory, factory)) return;
    ovel::ComPtr<IToastNotification> toast;
    // Built from the document after the text has been put in; the order matters, as `content` is
    // the bare template before that.
    if (FAILED(factory->CreateToastNotification(content.get(), toast.put())) || !toast) return;
    // The result is not looked at: a failure here ends like the others, with nothing shown.
    notifier->Show(toast.get());
}

}  // namespace

class CVolumeBannerApp : public CWinApp {
public:
    // Does all the program's work. As in MFC, returning FALSE skips the message loop and leads
    // straight to ExitInstance, whose 0 becomes the exit code.
    BOOL InitInstance() override {
        INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        CWinApp::InitInstance();
        SetRegistryKey(L"Local AppWizard-Generated Applications");
        {
            // The inner block keeps COM open just for the toast; the interface pointers are locals
            // of ShowToast and are released before `com` goes.
            ovel::ComScope com(COINIT_MULTITHREADED);
            // The whole command line is taken as the id, so "0412 0412" has nine characters and is
            // refused.
            ShowToast(m_lpCmdLine ? m_lpCmdLine : L"");
        }
        return FALSE;
    }

    int ExitInstance() override { return 0; }
};

CVolumeBannerApp theApp;
