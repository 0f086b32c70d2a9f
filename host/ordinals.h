// The one table of ordinal numbers: the plug-in's entry points and the host
// services it imports. The host's loader and the README are read from here;
// it is installed for other hosts, so it is C as well as C++.
#pragma once

typedef struct OrdinalEntry {
    const char* name;
    unsigned short ordinal;
} OrdinalEntry;

#ifdef __cplusplus
#define VELLORAN_ORDINAL_TABLE inline constexpr
#else
#define VELLORAN_ORDINAL_TABLE static const
#endif

VELLORAN_ORDINAL_TABLE OrdinalEntry kEntryPointOrdinals[] = {
    {"WEP", 1},        {"LIBMAIN", 2},    {"PLUGTYPE", 3},   {"PLUGPROCESS", 4},
    {"PLUGDESTROY", 5}, {"PLUGUNIQUE", 6}, {"PLUGDIALOG", 7}, {"PLUGBUTTON", 8},
    {"PLUGDATA", 9},   {"PLUGMOUSE", 10},
};

VELLORAN_ORDINAL_TABLE OrdinalEntry kHostServiceOrdinals[] = {
    {"HostShowDialog", 2},         {"HostLoadDialog", 3},
    {"HostSetItemText", 6},        {"HostCheckItem", 7},
    {"HostListAddString", 8},      {"HostLimitItemText", 10},
    {"HostGetItemText", 22},       {"HostGetItemTextLength", 23},
    {"HostIsItemChecked", 24},     {"HostListGetSelection", 25},
    {"HostListSetSelection", 31},  {"HostToday", 56},
    {"HostFormatMoney", 60},       {"HostFormatDate", 61},
    {"HostFormatTime", 65},        {"HostParseDate", 66},
    {"HostSetPluginName", 235},    {"HostAllocData", 237},
    {"HostFreeData", 238},         {"HostLockData", 239},
    {"HostUnlockData", 240},       {"HostSetState", 250},
    {"HostGetState", 251},         {"HostQuery", 255},
    {"HostExecute", 256},          {"HostGetAdultAge", 273},
    {"HostGetMinimumTime", 276},   {"HostGetChargePartial", 277},
    {"HostGetStopClockUpload", 278}, {"HostGetCreditUploadsNow", 279},
    {"HostGetSystemName", 280},    {"HostGetCreditCards", 282},
    {"HostGetSysopMailTopic", 283}, {"HostGetScreenDirectory", 286},
    {"HostGetUserDirectory", 288}, {"HostGetPreviewCharge", 316},
    {"HostGetNoAttachments", 317}, {"HostGetAllowHandles", 318},
};
