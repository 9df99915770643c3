#pragma once
// The names under which a running engine advertises itself, for clients looking for its port: the
// port name with the decimal port number in place of %1, and the engine name. Each is also held
// with the prefix "Global\".
#define KAT_PORT_MUTEX_PATTERN "{773C0AF8-807E-4C5E-959B-006D7168FD4C}.%1"
#define KAT_ENGINE_MUTEX_NAME "{3AD79DEE-ED5A-476E-B792-526FE360967F}"
