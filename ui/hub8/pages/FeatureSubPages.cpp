/*
 * Turns a sub-page number into a new page object for the category pages. The whole mapping is one
 * switch, and each page class is pulled in through its own header, so this file sees the concrete
 * types while callers work through the shared CViewContentsChild_BaseDlg pointer. Nothing is
 * cached or remembered here: asking twice for the same number builds two separate objects.
 */
#include "pages/FeatureSubPages.h"

#include "pages/ContentsChild_BOOT_EC.h"
#include "pages/ContentsChild_BOOT_IRST.h"
#include "pages/ContentsChild_DP_Brightness.h"
#include "pages/ContentsChild_DP_Color.h"
#include "pages/ContentsChild_DP_DPI.h"
#include "pages/ContentsChild_DP_MultiDisplay.h"
#include "pages/ContentsChild_GEN_DockSound.h"
#include "pages/ContentsChild_GEN_KBDBacklit.h"
#include "pages/ContentsChild_GEN_MaxPerf.h"
#include "pages/ContentsChild_GEN_Silent.h"
#include "pages/ContentsChild_GEN_UAC.h"
#include "pages/ContentsChild_IN_TouchPad.h"
#include "pages/ContentsChild_IN_TouchScreen.h"
#include "pages/ContentsChild_NET_Airplane.h"
#include "pages/ContentsChild_NET_MobileAP.h"
#include "pages/ContentsChild_NET_Wifi.h"
#include "pages/ContentsChild_NET_Wired.h"
#include "pages/ContentsChild_NET_Wireless.h"
#include "pages/ContentsChild_PM_BLE.h"
#include "pages/ContentsChild_PM_Eco.h"
#include "pages/ContentsChild_PM_USBCharge.h"
#include "pages/ContentsChild_TextOnly.h"

// The caller owns the returned raw pointer. Each case hands on the same parent and the same
// category model, so pages built with one model share its keys. The numbers have gaps: 14 and 27
// have no case, and like anything below 4 or above 30 they reach the default and give null, so
// test the result before using it.
CViewContentsChild_BaseDlg* MakeFeatureSubPage(int number, CWnd* parent, Model* categoryModel) {
    switch (number) {
    case 4: return new CViewContentsChild_GEN_kLauncher(parent, categoryModel);
    case 5: return new CViewContentsChild_GEN_UAC(parent, categoryModel);
    case 6: return new CViewContentsChild_GEN_KBDBacklit(parent, categoryModel);
    case 7: return new CViewContentsChild_GEN_Silent(parent, categoryModel);
    case 8: return new CViewContentsChild_GEN_MaxPerf(parent, categoryModel);
    case 9: return new CViewContentsChild_GEN_DockSound(parent, categoryModel);
    case 10: return new CViewContentsChild_BOOT_SFB(parent, categoryModel);
    case 11: return new CViewContentsChild_BOOT_EC(parent, categoryModel);
    case 12: return new CViewContentsChild_BOOT_IRST(parent, categoryModel);
    case 13: return new CViewContentsChild_BOOT_HBP(parent, categoryModel);
    case 15: return new CViewContentsChild_PM_Eco(parent, categoryModel);
    case 16: return new CViewContentsChild_PM_BLE(parent, categoryModel);
    case 17: return new CViewContentsChild_PM_USBCharge(parent, categoryModel);
    case 18: return new CViewContentsChild_NET_Airplane(parent, categoryModel);
    case 19: return new CViewContentsChild_NET_Wifi(parent, categoryModel);
    case 20: return new CViewContentsChild_NET_Wireless(parent, categoryModel);
    case 22: return new CViewContentsChild_NET_MobileAP(parent, categoryModel);
    // Listed after 22, which changes nothing because each case returns: 21 gives the wired page
    // and 22 the mobile AP page.
    case 21: return new CViewContentsChild_NET_Wired(parent, categoryModel);
    case 23: return new CViewContentsChild_DP_Brightness(parent, categoryModel);
    case 24: return new CViewContentsChild_DP_Color(parent, categoryModel);
    case 25: return new CViewContentsChild_DP_MultiDisplay(parent, categoryModel);
    case 26: return new CViewContentsChild_DP_DPI(parent, categoryModel);
    case 28: return new CViewContentsChild_IN_TouchPad(parent, categoryModel);
    case 29: return new CViewContentsChild_IN_TouchScreen(parent, categoryModel);
    case 30: return new CViewContentsChild_IN_kPen(parent, categoryModel);
    default: return nullptr;
    }
}
