// Texts between the framework (UTF-8) and Java (UTF-16). JNI's own "UTF" functions speak
// modified UTF-8, which differs from UTF-8 for NUL and for characters outside the Basic
// Multilingual Plane, so every text crosses as UTF-16 through NewString and
// GetStringRegion. Malformed input on either side becomes U+FFFD; nothing else is lost.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

namespace playdock::android {

// The UTF-16 form of a UTF-8 text; each malformed sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view text);
// The UTF-8 form of a UTF-16 text; each unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view text);

// The modified UTF-8 form of a UTF-8 text, which JNI takes for class, method and
// signature names: NUL as two bytes, characters beyond U+FFFF as their two surrogates.
std::string modifiedUtf8(std::string_view text);

// A new local java.lang.String holding a UTF-8 text; NULL with an exception pending when
// the JVM could not make it.
jstring newJavaString(JNIEnv* env, std::string_view text);
// The UTF-8 text of a Java string; nullopt for a Java null.
std::optional<std::string> javaStringText(JNIEnv* env, jstring text);

}  // namespace playdock::android
