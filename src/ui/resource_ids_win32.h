// Resource and control ids of the installer, shared by the resource script
// and the code. The resource compiler reads this file too, so it holds
// nothing but #define lines, named the way Win32 resource ids are.
#pragma once

// The module's icon and the side bitmap of the start and licence dialogs.
#define IDI_MAIN 100
#define IDB_SIDE 101

// "STARTDLG"; Install and Cancel are IDOK and IDCANCEL.
#define IDC_START_DESTINATION 101
#define IDC_START_BROWSE 102
#define IDC_START_PANEL 103
#define IDC_START_PROGRESS 104
#define IDC_START_BITMAP 105

// "LICENSEDLG"; Accept and Decline are IDOK and IDCANCEL.
#define IDC_LICENSE_TEXT 101
#define IDC_LICENSE_BITMAP 102

// "GETPASSWORD1"
#define IDC_PASSWORD_EDIT 101
#define IDC_PASSWORD_FILE 102

// "ASKNEXTVOL"
#define IDC_VOLUME_PATH 101
#define IDC_VOLUME_BROWSE 102

// "REPLACEFILEDLG"
#define IDC_REPLACE_PATH 101
#define IDC_REPLACE_OLD_ICON 102
#define IDC_REPLACE_NEW_ICON 103
#define IDC_REPLACE_OLD_SIZE 104
#define IDC_REPLACE_NEW_SIZE 105
#define IDC_REPLACE_OLD_TIME 106
#define IDC_REPLACE_NEW_TIME 107
#define IDC_REPLACE_YES 108
#define IDC_REPLACE_NO 109
#define IDC_REPLACE_RENAME 110
#define IDC_REPLACE_YES_ALL 111
#define IDC_REPLACE_NO_ALL 112
#define IDC_REPLACE_CANCEL 113

// "RENAMEDLG"
#define IDC_RENAME_OLD 101
#define IDC_RENAME_NEW 102
