// The feature sub-pages the category pages create by number.
#pragma once

#include "ViewContentsBaseDlg.h"

// A new, not yet created sub-page of that number on the category's model;
// null for a number whose page is not built.
CViewContentsChild_BaseDlg* MakeFeatureSubPage(int number, CWnd* parent, Model* categoryModel);
