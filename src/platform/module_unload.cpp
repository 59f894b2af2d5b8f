// Linked only into the loadable modules (libvelmo.so, libvelmo_udr.so), which
// carry their own static copy of the C++ runtime.
//
// That copy's exception-handling code allocates an emergency pool with malloc
// when the module is loaded (about 18 kB on i386), for exceptions thrown while
// memory is short, and never frees it. The server loads a module again every
// time a database that uses it is opened after its last attachment left, so
// each load would leave one more pool behind in the server's heap (measured
// with tests/server/run_reload_test.sh). The runtime's own release function
// gives the pool back when the module is unloaded, or when the process ends;
// nothing of the module runs after that.

namespace __gnu_cxx {
void __freeres();  // libsupc++: frees the emergency exception pool
}

namespace {

__attribute__((destructor)) void ReleaseRuntimeAtUnload() noexcept { __gnu_cxx::__freeres(); }

}  // namespace
