// Owners of JNI references, so that every local reference the glue makes is deleted when
// the scope that made it ends, whatever path it leaves by. A native method that makes many
// Java calls (a launch does) would otherwise exhaust the JVM's local reference table.
#pragma once

#include <jni.h>

#include <utility>

namespace playdock::android {

// One local reference of type T (jobject, jclass, jstring, jthrowable...), deleted at the
// end of its owner's life. Holds nothing when the JNI call that made it failed.
template <typename T>
class LocalRef {
public:
    LocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    LocalRef(LocalRef&& other) noexcept
        : env_(other.env_), ref_(std::exchange(other.ref_, nullptr)) {}
    LocalRef& operator=(LocalRef&&) = delete;
    ~LocalRef() {
        if (ref_ != nullptr) {
            env_->DeleteLocalRef(ref_);
        }
    }

    // The reference; NULL when there is none.
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

}  // namespace playdock::android
