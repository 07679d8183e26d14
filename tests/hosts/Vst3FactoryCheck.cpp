// Reads a VST3 module's factory directly, as a host's scanner does (no
// framework in between): the vendor and each class's id, category, name and
// version, checked against the identity the plug-in must announce. Built for
// Linux and, for the checks under wine, for Windows.
//   vexa_vst3_factory <bundle.vst3>
// Prints one line per check; exit code 0 when every check passed.

#include <pluginterfaces/base/ipluginbase.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace
{
// The ids of a VST3 that may take the place of the VST2 'Axhg' named
// "Vexa Tonalith": "VST" plus 'T' (component) or "VSE" (controller), the
// VST2 id, then "vexa tona" in hex.
constexpr const char* componentClassId = "565354417868677665786120746F6E61";
// Differs from the component's id in the third byte alone, 45 instead of 54. The hex letters must
// be upper case, because the ids are compared as text with what classIdText prints.
constexpr const char* controllerClassId = "565345417868677665786120746F6E61";
constexpr const char* productVersion = "1.5.2";
constexpr const char* productName = "Vexa Tonalith";

// Counts failed checks across the whole run; the end of run turns it into the exit code.
int failures = 0;

// Records a failure but does not stop, so one run reports as many faults as it can. Where later
// code cannot go on, run has to return by itself.
void check (bool ok, const std::string& what)
{
    std::cout << (ok ? "ok   " : "FAIL ") << what << std::endl;

    if (! ok)
        ++failures;
}

// The id as hosts print it: the same 32 hex digits on every platform, though
// Windows keeps the first three fields in the byte order of a COM GUID.
std::string classIdText (const Steinberg::TUID id)
{
    // Read as unsigned, since a negative char would be widened with its sign and print more than
    // two digits.
    const auto* b = reinterpret_cast<const unsigned char*> (id);
    unsigned char ordered[16];
    std::memcpy (ordered, b, 16);
#if COM_COMPATIBLE
    // An id printed as 56535441 7868 6776 is held as 41 54 53 56, 68 78, 76 67 in the COM layout.
    // Taking bytes 3, 2, 1, 0, then 5, 4, then 7, 6 restores the printed order. The last eight
    // bytes are the same in both layouts and keep the plain copy.
    const unsigned char guidOrder[8] = { 3, 2, 1, 0, 5, 4, 7, 6 };

    for (int i = 0; i < 8; ++i)
        ordered[i] = b[guidOrder[i]];
#endif
    std::string text;
    // Two digits and the terminating zero.
    char digits[3];

    for (auto byte : ordered)
    {
        std::snprintf (digits, sizeof (digits), "%02X", byte);
        text += digits;
    }

    return text;
}

std::string moduleOf (const std::string& bundle)
{
#if defined(_WIN32)
    // A process can load only modules of its own width, so this program's pointer size picks the
    // folder.
    const auto folder = sizeof (void*) == 8 ? "x86_64-win" : "x86-win";
    const auto slash = bundle.find_last_of ("\\/");
    // On Windows the inner module keeps the bundle's full name: C:\p\X.vst3 gives
    // C:\p\X.vst3\Contents\x86_64-win\X.vst3.
    return bundle + "\\Contents\\" + folder + "\\" + bundle.substr (slash == std::string::npos ? 0 : slash + 1);
#else
    // When there is no slash, npos + 1 wraps to 0 and the whole string is the name. So /p/X.vst3
    // gives /p/X.vst3/Contents/x86_64-linux/X.so.
    auto name = bundle.substr (bundle.find_last_of ('/') + 1);
    name = name.substr (0, name.rfind (".vst3"));
    return bundle + "/Contents/x86_64-linux/" + name + ".so";
#endif
}

using GetFactory = Steinberg::IPluginFactory* (PLUGIN_API*) ();

int run (const std::string& bundle)
{
    const auto module = moduleOf (bundle);
#if defined(_WIN32)
    // UTF-16 never needs more units than UTF-8 needs bytes, so the module's length plus one for
    // the terminator is always enough room.
    std::wstring widePath (module.size() + 1, L'\0');
    widePath.resize ((size_t) MultiByteToWideChar (CP_UTF8, 0, module.c_str(), -1, widePath.data(), (int) widePath.size()));
    auto* handle = LoadLibraryW (widePath.c_str());
    check (handle != nullptr, "the module loads: " + module);
    if (handle == nullptr)
        return 1;

    using Entry = bool (*) ();
    auto* entry = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (handle, "InitDll")));
    auto* leave = reinterpret_cast<Entry> (reinterpret_cast<void*> (GetProcAddress (handle, "ExitDll")));
    auto* getFactory = reinterpret_cast<GetFactory> (reinterpret_cast<void*> (GetProcAddress (handle, "GetPluginFactory")));
    // The entry function is called inside this condition, and only if both functions were found.
    // It has to run before the factory is asked for.
    check (entry != nullptr && leave != nullptr && entry(), "InitDll is exported and succeeds");
#else
    // RTLD_NOW resolves the module's symbols at once, so a missing one shows up here as a failed
    // load and not later in the middle of a call.
    auto* handle = dlopen (module.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror is asked only after a failure, because it returns null when there is no error and a
    // string cannot be built from that.
    check (handle != nullptr, "the module loads: " + module + (handle == nullptr ? std::string (" (") + dlerror() + ")" : ""));
    if (handle == nullptr)
        return 1;

    using Entry = bool (*) (void*);
    using Exit = bool (*) ();
    auto* entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto* leave = reinterpret_cast<Exit> (dlsym (handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    // Unlike InitDll, ModuleEntry takes the module's handle. The call itself is part of this
    // condition.
    check (entry != nullptr && leave != nullptr && entry (handle), "ModuleEntry is exported and succeeds");
#endif
    check (getFactory != nullptr, "GetPluginFactory is exported");
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;
    check (factory != nullptr, "it gives a factory");
    if (factory == nullptr)
        return 1;

    // Zeroed first, so that the vendor is an empty string in the message below if the call fails.
    Steinberg::PFactoryInfo info {};
    const auto described = factory->getFactoryInfo (&info) == Steinberg::kResultOk;
    check (described && std::string (info.vendor) == "Vexa", std::string ("the factory's vendor is Vexa (") + info.vendor + ")");

    Steinberg::IPluginFactory2* factory2 = nullptr;
    // A successful query adds a reference, which is why factory2 gets a release of its own at the
    // end.
    check (factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)) == Steinberg::kResultOk
               && factory2 != nullptr,
           "the factory gives the classes' versions (IPluginFactory2)");

    const auto count = factory->countClasses();
    check (count == 2, "two classes, the component and its controller (" + std::to_string (count) + ")");

    bool sawComponent = false, sawController = false;

    // Without IPluginFactory2 the loop is skipped, and the check after it then fails as well,
    // since no class was seen.
    for (Steinberg::int32 i = 0; factory2 != nullptr && i < count; ++i)
    {
        Steinberg::PClassInfo2 classInfo {};

        if (factory2->getClassInfo2 (i, &classInfo) != Steinberg::kResultOk)
        {
            check (false, "class " + std::to_string (i) + " describes itself");
            continue;
        }

        const std::string category (classInfo.category), id = classIdText (classInfo.cid);
        std::cout << "     class " << i << ": " << id << " \"" << category << "\" \"" << classInfo.name << "\" "
                  << classInfo.version << " (" << classInfo.subCategories << ")" << std::endl;
        // Any category other than the component's is held to the controller's id, so a class of an
        // unexpected kind fails the id check unless it carries that id.
        const auto isComponent = category == "Audio Module Class";
        sawComponent = sawComponent || isComponent;
        sawController = sawController || category == "Component Controller Class";
        const auto expected = isComponent ? componentClassId : controllerClassId;
        check (id == expected, category + ": class id " + id + ", derived from the VST2 id and the name: " + expected);
        check (std::string (classInfo.version) == productVersion, category + ": version " + classInfo.version);
        check (std::string (classInfo.name) == productName, category + ": name " + classInfo.name);
    }

    // Two classes of the same category would satisfy the count above; this makes sure there is one
    // of each kind.
    check (sawComponent && sawController, "a component and a controller");

    if (factory2 != nullptr)
        factory2->release();

    // Both interfaces must be released before the exit function runs, because they live in the
    // module that it shuts down.
    factory->release();
    if (leave != nullptr)
        leave();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vexa_vst3_factory <bundle.vst3>" << std::endl;
        // A wrong call gives 2, which sets it apart from a failed check, which gives 1.
        return 2;
    }

    const auto result = run (argv[1]);
    std::cout << (result == 0 ? "VST3 factory check passed" : "VST3 factory check failed") << std::endl;
    return result;
}
