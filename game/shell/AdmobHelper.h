// AdmobHelper.h: calls into the app's Java side. Each operation looks its static Java method up
// by name and JNI signature at every call and is a silent no-op when the class or the method is
// missing. After each call a pending Java exception is logged and cleared, and the call counts
// as failed. Engine thread only.
#pragma once

#include <string>

class AdmobHelper {
public:
    AdmobHelper() = delete;

    static void showAd();
    static void hideAd();
    static void loadAdmob();
    static void isAvailAd();
    static void setValueForCheckScreen(const std::string& value);
    static void showMoreApps(const std::string& link);
    static void loadApp(const std::string& key, const std::string& a, const std::string& b);
    static void ShareImageJNI();
    static void FaceBook_Reward();
    // Asks Connectivity.isConnected afresh; false when the class or method is missing or throws.
    static bool isInternetConnected();
};
