// Setting and removing a process environment variable in a test, on every system.
#pragma once
#include <cstdlib>

// A null value removes the variable.
inline void SetEnvironment(const char *name, const char *value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : ""); // an empty value removes it there
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}
