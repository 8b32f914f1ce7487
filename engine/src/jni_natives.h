// jni_natives.h: what jni.cpp needs from the natives (jni_natives.cpp); private to the engine.
#pragma once

#include <jni.h>

#include <string>

namespace engine::jni::detail {

// The load hook's work: stores the VM and calls the registered hook, once per process.
void libraryLoaded(JavaVM* vm);
// Binds the Java side's natives to this copy of the code (when no library is loaded by Java).
bool registerNatives(JNIEnv* env, std::string* error);
// While closed, natives called by Java do nothing.
void setNativesOpen(bool open);

}  // namespace engine::jni::detail
