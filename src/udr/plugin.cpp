// The module's side of the UDR engine: one factory per entry point, one
// function instance per attachment that calls it, and the entry point
// firebird_udr_plugin, which registers the factories when the engine loads
// the module.
#include "udr/call.h"
#include "udr/definition.h"
#include "udr/firebird.h"
#include "udr/layout.h"
#include "udr/plugin.h"
#include "udr/status.h"

#include <array>
#include <new>

namespace velmo::udr {

namespace {

using Firebird::CheckStatusWrapper;
using Firebird::IExternalContext;
using Firebird::IExternalFunction;
using Firebird::IMetadataBuilder;
using Firebird::IRoutineMetadata;

// One function as one attachment uses it: the layout of its messages, read
// from the declaration once, when the engine makes the instance.
class Instance final : public Firebird::IExternalFunctionImpl<Instance, CheckStatusWrapper> {
 public:
  Instance(const Definition& definition, const Layout& layout, const FunctionName& name) noexcept
      : definition_(definition), layout_(layout), name_(name) {}

  void dispose() override { delete this; }

  // The attachment's character set stays the connection's: the BLOB is read
  // with a parameter buffer that asks for its stored bytes.
  void getCharSet(CheckStatusWrapper*, IExternalContext*, char*, unsigned) override {}

  void execute(CheckStatusWrapper* status, IExternalContext* context, void* in, void* out) override {
    Guarded(status, [&] { return name_.view(); }, [&] {
      const Status checked(status);
      Call call(layout_, checked, context, static_cast<const unsigned char*>(in),
                static_cast<unsigned char*>(out), name_.view());
      definition_.run(call);
    });
  }

 private:
  const Definition& definition_;
  const Layout layout_;
  const FunctionName name_;
};

class Factory final : public Firebird::IUdrFunctionFactoryImpl<Factory, CheckStatusWrapper> {
 public:
  void Bind(const Definition& definition) noexcept { definition_ = &definition; }
  const Definition* definition() const noexcept { return definition_; }

  // The factories are static: the engine's dispose leaves them alone.
  void dispose() override {}

  // Called when the engine loads a declaration that names this entry point:
  // a declaration that does not fit (argument count, types) fails here, as
  // the statement that uses it is prepared. The messages keep the declared
  // types (the builders are left alone), so a text arrives at its declared
  // size and in its declared character set.
  void setup(CheckStatusWrapper* status, IExternalContext*, IRoutineMetadata* metadata,
             IMetadataBuilder*, IMetadataBuilder*) override {
    FunctionName name;
    Guarded(status, [&] { return Named(name); }, [&] {
      const Status checked(status);
      name = ReadFunctionName(checked, metadata, *definition_);
      ReadLayout(checked, metadata, *definition_, name.view());
    });
  }

  IExternalFunction* newItem(CheckStatusWrapper* status, IExternalContext*,
                             IRoutineMetadata* metadata) override {
    IExternalFunction* instance = nullptr;
    FunctionName name;
    Guarded(status, [&] { return Named(name); }, [&] {
      const Status checked(status);
      name = ReadFunctionName(checked, metadata, *definition_);
      const Layout layout = ReadLayout(checked, metadata, *definition_, name.view());
      instance = new Instance(*definition_, layout, name);
    });
    return instance;
  }

 private:
  // The function's name once it is known, else the entry point's.
  std::string_view Named(const FunctionName& name) const noexcept {
    return name.view().empty() ? std::string_view(definition_->entry_point) : name.view();
  }

  const Definition* definition_ = nullptr;
};

std::array<Factory, kFunctionCount> factories;

// Sets the engine's flag when the module is unloaded without the engine
// asking (its own flag tells it not to use the factories any more), as the
// engine's UDR protocol has it.
class UnloadFlag {
 public:
  ~UnloadFlag() {
    if (!ours && theirs != nullptr) *theirs = FB_TRUE;
  }
  FB_BOOLEAN ours = FB_FALSE;
  FB_BOOLEAN* theirs = nullptr;
};
UnloadFlag unload_flag;

}  // namespace

std::array<const Definition*, kFunctionCount> AllDefinitions() noexcept {
  std::array<const Definition*, kFunctionCount> all{};
  std::size_t n = 0;
  for (auto group : {NumericDefinitions(), DateDefinitions(), TextDefinitions(), ListDefinitions(),
                     BlobDefinitions(), CodeDefinitions()}) {
    for (const Definition& d : group) {
      if (n < all.size()) all[n] = &d;
      ++n;
    }
  }
  return all;
}

}  // namespace velmo::udr

extern "C" FB_DLL_EXPORT FB_BOOLEAN* firebird_udr_plugin(Firebird::IStatus* status,
                                                         FB_BOOLEAN* their_unload_flag,
                                                         Firebird::IUdrPlugin* plugin) {
  using namespace velmo::udr;
  CheckStatusWrapper checked(status);
  const auto definitions = AllDefinitions();
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (definitions[i] == nullptr) continue;
    factories[i].Bind(*definitions[i]);
    plugin->registerFunction(&checked, definitions[i]->entry_point, &factories[i]);
    if (checked.getState() & Firebird::IStatus::STATE_ERRORS) break;
  }
  if (unload_flag.theirs == nullptr) unload_flag.theirs = their_unload_flag;
  return &unload_flag.ours;
}
