/*
 * Two viewers for messages. The first paints one page of a picture file in its own window,
 * choosing the page by the user's interface language from a table for the map code. The second
 * drives a separate message box dialog, created on first use and kept until the viewer ends, with
 * a picture and effect chosen by INDEX. In both, Prepare loads the picture and Draw shows it, so
 * Prepare has to come first.
 */
#include <osdview/DisplayMsgBoxDlg.h>
#include <osdview/ImageViewer.h>

#include <osdcontrol/environment.h>
#include <osdview/resource.h>

namespace {

constexpr int kKeyboardMessageCode = 48;
constexpr int kSilentModeNoticeCode = 52;
constexpr int kMessagePlacement = 11;
constexpr int kCornerModel = 15;

struct LanguagePage {
    LANGID language;
    int page;
};

// Languages are matched by their full identifier. 0x040C gives page 9, while 0x080C has no entry
// and takes the page for other languages, 7.
constexpr LanguagePage kMessagePages[] = {
    {0x0402, 1},  {0x0405, 4},  {0x0406, 5},  {0x0407, 10}, {0x0408, 11}, {0x040B, 8},  {0x040C, 9},
    {0x040E, 12}, {0x0410, 14}, {0x0412, 15}, {0x0413, 6},  {0x0414, 16}, {0x0415, 17}, {0x0416, 0},
    {0x0418, 19}, {0x0419, 20}, {0x041A, 22}, {0x041B, 23}, {0x041D, 26}, {0x041E, 27}, {0x041F, 28},
    {0x0421, 13}, {0x0424, 24}, {0x0804, 2},  {0x0816, 18}, {0x081A, 21}, {0x0C04, 3},  {0x0C0A, 25},
};
constexpr int kMessageOtherPage = 7;

// The same lookup for the other message: 0x0407 gives page 34 here and page 10 in the table above.
constexpr LanguagePage kNoticePages[] = {
    {0x0407, 34}, {0x040C, 33}, {0x0410, 35}, {0x0412, 36}, {0x0413, 31},
    {0x0415, 37}, {0x0419, 38}, {0x041D, 40}, {0x0804, 30}, {0x0C0A, 39},
};
constexpr int kNoticeOtherPage = 32;

template <size_t N>
int PageOf(const LanguagePage (&table)[N], LANGID language, int other) {
    for (const LanguagePage& entry : table)
        if (entry.language == language) return entry.page;
    return other;
}

}  // namespace

int MSGImageViewer::MessagePage(LANGID language) { return PageOf(kMessagePages, language, kMessageOtherPage); }
int MSGImageViewer::NoticePage(LANGID language) { return PageOf(kNoticePages, language, kNoticeOtherPage); }

int MSGImageViewer::Prepare() {
    const int map_code = GetValue("MAPCODE");
    const int model_name = GetValue("MODELNAME");
    // Dropped first, so a map code without a message leaves no old picture behind.
    m_pMainImage.reset();
    m_nPlacementKind = kMessagePlacement;
    if (map_code == kKeyboardMessageCode || map_code == kSilentModeNoticeCode) {
        m_pMainImage = osdview::LoadPictureFile(L"ofxKBDMSG.dll");
        // Page 1 sets the picture size that the corner placement and Recenter use.
        UsePage(m_pMainImage.get(), 1);
    }
    if (model_name == kCornerModel)
        PlaceAtWorkAreaCorner();
    else
        PlaceCentered(kMessagePlacement);
    return 1;
}

void MSGImageViewer::Draw() {
    const int map_code = GetValue("MAPCODE");
    const LANGID language = osd::UserDefaultUiLanguage();
    if (map_code == kKeyboardMessageCode)
        DrawLanguagePage(MessagePage(language));
    else if (map_code == kSilentModeNoticeCode)
        DrawLanguagePage(NoticePage(language));
}

void MSGImageViewer::DrawLanguagePage(int page) {
    Recenter();
    // The picture size stays that of page 1.
    if (!SelectPage(m_pMainImage.get(), page, nullptr)) return;
    Render(m_pMainImage.get(), page, nullptr, 0);
}

namespace {

constexpr int kHideNotice = 1;
constexpr int kWirelessNotice = 2;
constexpr int kToggleDetectNotice = 3;
constexpr int kToggleNotice = 4;

}  // namespace

NoticeMsgImageViewer::NoticeMsgImageViewer() = default;

NoticeMsgImageViewer::~NoticeMsgImageViewer() {
    if (!m_pMsgBox) return;
    // A pulse may still be drawing: it ends before the message box goes.
    m_pMsgBox->StopEffectAndWait();
    m_pMsgBox->ReleaseImage();
    m_pMsgBox.reset();
}

int NoticeMsgImageViewer::Prepare() {
    // The dialog is created once and reused for later notices.
    if (!m_pMsgBox) {
        m_pMsgBox = std::make_unique<CDisplayMsgBoxDlg>();
        m_pMsgBox->Create(IDD_DISPLAY_MSGBOX, nullptr);
    }
    const int index = GetValue("INDEX");
    const wchar_t* picture = nullptr;
    int effect = CDisplayMsgBoxDlg::kNoEffect;
    switch (index) {
        // Hiding needs no picture; Draw does the work through Reset.
        case kHideNotice: return 1;
        case kWirelessNotice: picture = L"wlan.jpg"; break;
        case kToggleDetectNotice: picture = L"toggleDetect.jpg"; effect = CDisplayMsgBoxDlg::kPulse; break;
        case kToggleNotice: picture = L"toggle.jpg"; effect = CDisplayMsgBoxDlg::kFadeIn; break;
        default: return 0;
    }
    m_pMsgBox->SetImageName(picture);
    m_pMsgBox->LoadMsgImage();
    // The effect starts only once the new picture has been loaded.
    if (effect != CDisplayMsgBoxDlg::kNoEffect) m_pMsgBox->StartEffect(effect);
    return 1;
}

void NoticeMsgImageViewer::Draw() {
    if (GetValue("INDEX") == kHideNotice) {
        Reset();
        return;
    }
    // Shown without activation, so the user's window keeps the focus.
    if (m_pMsgBox) m_pMsgBox->ShowWindow(SW_SHOWNA);
}

// The message box is a window of its own, so hiding the display window does not hide it. It is
// kept for the next notice.
void NoticeMsgImageViewer::Reset() {
    if (!m_pMsgBox) return;
    m_pMsgBox->ClearImageLoaded();
    m_pMsgBox->StopEffect();
    m_pMsgBox->ShowWindow(SW_HIDE);
}
