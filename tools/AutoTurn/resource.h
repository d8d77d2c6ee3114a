/*
 * Resource ids for the program's icon and its dialog template.
 */
#pragma once

#define IDR_MAINFRAME 128
#define IDD_AUTOTURN_DIALOG 102
