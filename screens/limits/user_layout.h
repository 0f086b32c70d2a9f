// UserRecord: table "user", fields "all", one record: the full user record
// the limits and user-information screens read. Numbers are little-endian
// and signed; an empty number, money or date field holds the lowest value
// of its width. This chain is the one definition of the layout: the screens
// read it, the tests and fuzz targets build records with it, and the host
// packs its "all" record with these offsets (bbs/query).
//
//   Offset  Size  Field
//        0     4  id, signed
//        4     4  BytesUploaded, 32-bit
//        8     2  FilesUploaded, 16-bit
//       10     4  BytesDownloaded, 32-bit
//       14     2  FilesDownloaded, 16-bit
//       16     4  Balance, money
//       20     4  TotalRevenue, money
//       24     4  LastCall, date
//       28     2  TotalCalls, 16-bit
//       30     4  DayByteLeft, 32-bit
//       34     4  WeekByteLeft, 32-bit
//       38     4  MonthByteLeft, 32-bit
//       42     4  PermByte, 32-bit
//       46     2  DayTimeLeft, 16-bit
//       48     2  WeekTimeLeft, 16-bit
//       50     2  MonthTimeLeft, 16-bit
//       52     4  PermTime, 32-bit
//       56    21  first
//       77    21  middle
//       98    21  last
//      119    41  handle
//      160     4  FirstCall, date
//      164     4  expiration, date
//      168     4  (not used, zero)
//      172     4  CallByte, 32-bit
//      176     4  DayByte, 32-bit
//      180     4  WeekByte, 32-bit
//      184     4  MonthByte, 32-bit
//      188     2  CallTime, 16-bit
//      190     2  DayTime, 16-bit
//      192     2  WeekTime, 16-bit
//      194     2  MonthTime, 16-bit
//      196     2  (not used, zero)
//      198     4  birth, date
//      202     4  OtherMail, 32-bit
//      206    21  Password
//      227    11  Title
//      238    21  Position
//      259    51  Company
//      310    41  Address1
//      351    41  Address2
//      392    41  City
//      433     3  State
//      436    41  Country
//      477    11  Postal
//      488    21  PhoneHome
//      509    21  PhoneWork
//      530    21  PhoneFax
//      551    21  PhoneBBS
//      572    21  FirstCallFrom
//      593    21  LastCallFrom
//      614    21  LocalNet
//      635    61  NetID (its edit takes 60 characters)
//   696 bytes
#pragma once
#include "host/records.h"

namespace user_record {
constexpr char kFields[] = "all";
constexpr RecordField kId = FirstField(kInt32Width);
constexpr RecordField kBytesUploaded = FieldAfter(kId, kInt32Width);
constexpr RecordField kFilesUploaded = FieldAfter(kBytesUploaded, kInt16Width);
constexpr RecordField kBytesDownloaded = FieldAfter(kFilesUploaded, kInt32Width);
constexpr RecordField kFilesDownloaded = FieldAfter(kBytesDownloaded, kInt16Width);
constexpr RecordField kBalance = FieldAfter(kFilesDownloaded, kInt32Width);
constexpr RecordField kTotalRevenue = FieldAfter(kBalance, kInt32Width);
constexpr RecordField kLastCall = FieldAfter(kTotalRevenue, kInt32Width);
constexpr RecordField kTotalCalls = FieldAfter(kLastCall, kInt16Width);
constexpr RecordField kDayByteLeft = FieldAfter(kTotalCalls, kInt32Width);
constexpr RecordField kWeekByteLeft = FieldAfter(kDayByteLeft, kInt32Width);
constexpr RecordField kMonthByteLeft = FieldAfter(kWeekByteLeft, kInt32Width);
constexpr RecordField kPermByte = FieldAfter(kMonthByteLeft, kInt32Width);
constexpr RecordField kDayTimeLeft = FieldAfter(kPermByte, kInt16Width);
constexpr RecordField kWeekTimeLeft = FieldAfter(kDayTimeLeft, kInt16Width);
constexpr RecordField kMonthTimeLeft = FieldAfter(kWeekTimeLeft, kInt16Width);
constexpr RecordField kPermTime = FieldAfter(kMonthTimeLeft, kInt32Width);
constexpr RecordField kFirst = FieldAfter(kPermTime, kNameWidth);
constexpr RecordField kMiddle = FieldAfter(kFirst, kNameWidth);
constexpr RecordField kLast = FieldAfter(kMiddle, kNameWidth);
constexpr RecordField kHandle = FieldAfter(kLast, kLongTextWidth);
constexpr RecordField kFirstCall = FieldAfter(kHandle, kInt32Width);
constexpr RecordField kExpiration = FieldAfter(kFirstCall, kInt32Width);
constexpr RecordField kUnused168 = FieldAfter(kExpiration, kInt32Width);
constexpr RecordField kCallByte = FieldAfter(kUnused168, kInt32Width);
constexpr RecordField kDayByte = FieldAfter(kCallByte, kInt32Width);
constexpr RecordField kWeekByte = FieldAfter(kDayByte, kInt32Width);
constexpr RecordField kMonthByte = FieldAfter(kWeekByte, kInt32Width);
constexpr RecordField kCallTime = FieldAfter(kMonthByte, kInt16Width);
constexpr RecordField kDayTime = FieldAfter(kCallTime, kInt16Width);
constexpr RecordField kWeekTime = FieldAfter(kDayTime, kInt16Width);
constexpr RecordField kMonthTime = FieldAfter(kWeekTime, kInt16Width);
constexpr RecordField kUnused196 = FieldAfter(kMonthTime, kInt16Width);
constexpr RecordField kBirth = FieldAfter(kUnused196, kInt32Width);
constexpr RecordField kOtherMail = FieldAfter(kBirth, kInt32Width);
constexpr RecordField kPassword = FieldAfter(kOtherMail, kNameWidth);
constexpr RecordField kTitle = FieldAfter(kPassword, 11);
constexpr RecordField kPosition = FieldAfter(kTitle, kNameWidth);
constexpr RecordField kCompany = FieldAfter(kPosition, 51);
constexpr RecordField kAddress1 = FieldAfter(kCompany, kLongTextWidth);
constexpr RecordField kAddress2 = FieldAfter(kAddress1, kLongTextWidth);
constexpr RecordField kCity = FieldAfter(kAddress2, kLongTextWidth);
constexpr RecordField kState = FieldAfter(kCity, kStateWidth);
constexpr RecordField kCountry = FieldAfter(kState, kLongTextWidth);
constexpr RecordField kPostal = FieldAfter(kCountry, 11);
constexpr RecordField kPhoneHome = FieldAfter(kPostal, kNameWidth);
constexpr RecordField kPhoneWork = FieldAfter(kPhoneHome, kNameWidth);
constexpr RecordField kPhoneFax = FieldAfter(kPhoneWork, kNameWidth);
constexpr RecordField kPhoneBBS = FieldAfter(kPhoneFax, kNameWidth);
constexpr RecordField kFirstCallFrom = FieldAfter(kPhoneBBS, kNameWidth);
constexpr RecordField kLastCallFrom = FieldAfter(kFirstCallFrom, kNameWidth);
constexpr RecordField kLocalNet = FieldAfter(kLastCallFrom, kNameWidth);
constexpr RecordField kNetID = FieldAfter(kLocalNet, 61);
constexpr size_t kSize = FieldEnd(kNetID);
static_assert(kSize == 696, "UserRecord is 696 bytes");
}  // namespace user_record
