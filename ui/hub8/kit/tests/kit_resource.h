/*
 * Names resource ids, among them the dialog template that TestPage creates.
 */
#pragma once
#define IDD_KIT8_PAGE 100
#define IDR_NOT_A_PICTURE 9499
