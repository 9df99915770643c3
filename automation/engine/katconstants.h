#pragma once
// Constants the engine's sources share.

// The names under which a running engine advertises itself, for clients looking for its port: the
// port name with the decimal port number in place of %1, and the engine name.
#define KAT_PORT_MUTEX_PATTERN "{CB35D3B5-7016-4831-9464-361F97D3ED52}.%1"
#define KAT_ENGINE_MUTEX_NAME "{A8CF3D27-15DE-4B85-85AB-3542899F10AF}"
#define KAT_LOOPBACK_ADDRESS "127.0.0.1"
// Date arguments and results of commands; the fallback is tried by the date parser only.
#define KAT_DATE_FORMAT "yyyy/MM/dd"
#define KAT_FALLBACK_DATE_FORMAT "yyyy-MM-dd"
#define KAT_DATE_TIME_FORMAT "yyyy/MM/dd hh:mm:ss"
#define KAT_LOG_FILE_NAME "KAT.log"
// A grid row or column text equal to it addresses no row or column.
#define KAT_NO_ADDRESS_MARKER "CNotNeedFind"
