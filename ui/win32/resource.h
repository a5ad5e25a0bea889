// The resource and control ids of kesh.exe, shared by kesh.rc and the code.
#pragma once

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#define IDD_ABOUT 100
#define IDS_ABOUT 101
#define IDD_CONVERTER 102
#define IDI_KESH 128
#define IDB_ABOUT 131

#define IDC_FILE_LIST 1000
#define IDC_ADD 1003
#define IDC_SCALE 1004
#define IDC_GROUP 1005
#define IDC_MAXGEO 1006
#define IDC_XWA 1007
#define IDC_CONVERT 1008
#define IDC_PROGRESS 1009
#define IDC_COLOUR_MAP 1010
#define IDC_FIT_ENGINE 1011

// The list's context menu.
#define IDM_PREVIEW 2001
#define IDM_REMOVE 2002
#define IDM_REMOVE_ALL 2003
#define IDM_ABOUT 2004
