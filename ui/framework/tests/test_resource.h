// Resource ids of the layer's tests.
#pragma once

#define IDD_PLAIN 200
#define IDD_BOUND 201
#define IDC_NAME 1001
#define IDC_GO 1002
#define IDC_DRAWN 1003
#define IDC_LABEL 1004
