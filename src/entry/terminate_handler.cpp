// What ends the program if an exception escapes everything. libstdc++'s own handler would print the
// exception's demangled name to a standard error stream that a windowed program does not have, and brings
// its demangler and printf along: about a fifth of the program. Defining it here keeps the library's out.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
