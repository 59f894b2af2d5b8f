// A reference-counted interface the engine handed over (IAttachment, IBlob,
// IMessageMetadata, ...), released on every path out.
#pragma once

namespace velmo::udr {

template <class T>
class Held {
 public:
  Held() noexcept = default;
  explicit Held(T* p) noexcept : p_(p) {}
  ~Held() { reset(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  void reset(T* p = nullptr) noexcept {
    if (p_ != nullptr) p_->release();
    p_ = p;
  }
  T* operator->() const noexcept { return p_; }
  T* get() const noexcept { return p_; }

 private:
  T* p_ = nullptr;
};

}  // namespace velmo::udr
