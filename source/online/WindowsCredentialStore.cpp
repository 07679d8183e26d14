/*
 * Maps each account to one generic credential whose target name is a fixed prefix plus the
 * account. store writes the secret's UTF-8 bytes without a terminating zero, lookup rebuilds the
 * text from the stored size, and clearAll finds the entries again by the prefix.
 */
#include "online/WindowsCredentialStore.h"

#include <windows.h>
#include <wincred.h>

namespace vexa
{

namespace
{
    juce::String targetFor (const juce::String& account)
    {
        return WindowsCredentialStore::targetPrefix + account;
    }
} // namespace

bool WindowsCredentialStore::store (const juce::String& account, const juce::String& secret)
{
    const auto target = targetFor (account);
    const auto userName = account;
    const juce::MemoryBlock blob (secret.toRawUTF8(), secret.getNumBytesAsUTF8());

    CREDENTIALW credential {};
    credential.Type = CRED_TYPE_GENERIC;
    // The structure only points at the texts and the blob, so these locals must outlive the call
    // to CredWriteW.
    credential.TargetName = const_cast<LPWSTR> (target.toWideCharPointer());
    credential.UserName = const_cast<LPWSTR> (userName.toWideCharPointer());
    credential.CredentialBlobSize = (DWORD) blob.getSize();
    credential.CredentialBlob = static_cast<LPBYTE> (const_cast<void*> (blob.getData()));
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW (&credential, 0) != 0;
}

SecretStore::Lookup WindowsCredentialStore::lookup (const juce::String& account)
{
    PCREDENTIALW found = nullptr;

    // True with an empty secret means there is no such entry; false means the read itself failed.
    if (CredReadW (targetFor (account).toWideCharPointer(), CRED_TYPE_GENERIC, 0, &found) == 0)
        return { GetLastError() == ERROR_NOT_FOUND, {} };

    Lookup result { true, juce::String::fromUTF8 (reinterpret_cast<const char*> (found->CredentialBlob), (int) found->CredentialBlobSize) };
    CredFree (found);
    return result;
}

bool WindowsCredentialStore::clearAll()
{
    DWORD count = 0;
    PCREDENTIALW* all = nullptr;
    const auto filter = juce::String (targetPrefix) + "*";

    if (CredEnumerateW (filter.toWideCharPointer(), 0, &count, &all) == 0)
        return GetLastError() == ERROR_NOT_FOUND;

    auto cleared = true;

    // The delete stands before the && so that one failure does not skip the remaining entries.
    for (DWORD i = 0; i < count; ++i)
        cleared = CredDeleteW (all[i]->TargetName, CRED_TYPE_GENERIC, 0) != 0 && cleared;

    CredFree (all);
    return cleared;
}

} // namespace vexa
