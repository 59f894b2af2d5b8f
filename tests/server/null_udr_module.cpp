// The soak's control module for the UDR edition: the 26 functions of
// libvelmo_udr.so under the same names, each doing nothing (its result stays
// NULL). The soak declares sql/velmo_udr.sql's functions against this module
// in a second database and runs the same clients with the same arguments
// there, so the server does what it does for a call through its UDR engine
// (messages in and out, the external context) except run the library.
#define FB_UDR_STATUS_TYPE ::Firebird::ThrowStatusWrapper
#include <firebird/UdrCppEngine.h>

#define VELMO_CONTROL_FUNCTION(name) \
  FB_UDR_BEGIN_FUNCTION(name)        \
  FB_UDR_EXECUTE_FUNCTION {          \
    (void)status;                    \
    (void)context;                   \
    (void)in;                        \
    (void)out;                       \
  }                                  \
  FB_UDR_END_FUNCTION

VELMO_CONTROL_FUNCTION(BIN_AND)
VELMO_CONTROL_FUNCTION(BIN_OR)
VELMO_CONTROL_FUNCTION(GetBits)
VELMO_CONTROL_FUNCTION(BIN_BIT)
VELMO_CONTROL_FUNCTION(Trunc)
VELMO_CONTROL_FUNCTION(Round)
VELMO_CONTROL_FUNCTION(Trunc_flt)
VELMO_CONTROL_FUNCTION(GetFracMult)
VELMO_CONTROL_FUNCTION(GetDate)
VELMO_CONTROL_FUNCTION(GetTime)
VELMO_CONTROL_FUNCTION(DayOfWeek)
VELMO_CONTROL_FUNCTION(GetNumMonths)
VELMO_CONTROL_FUNCTION(StrLength)
VELMO_CONTROL_FUNCTION(SubStr)
VELMO_CONTROL_FUNCTION(GetPostfix)
VELMO_CONTROL_FUNCTION(UpperCase)
VELMO_CONTROL_FUNCTION(LowerCase)
VELMO_CONTROL_FUNCTION(Koi8ToWin1251)
VELMO_CONTROL_FUNCTION(Win1251ToKoi8)
VELMO_CONTROL_FUNCTION(GetCommaText)
VELMO_CONTROL_FUNCTION(IsInclude)
VELMO_CONTROL_FUNCTION(IsKeyGenInStr)
VELMO_CONTROL_FUNCTION(GetBlobField)
VELMO_CONTROL_FUNCTION(GetKeyGen)
VELMO_CONTROL_FUNCTION(YieldPassword)
VELMO_CONTROL_FUNCTION(ProtError)

FB_UDR_IMPLEMENT_ENTRY_POINT
