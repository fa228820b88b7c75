#pragma once

#include <string>
#include <vector>

/// Files the program creates for a recording, told from files the user made: each is created
/// exclusively (never over a file that stands under its name) and recorded in the state folder
/// ("own/") with its identity, so that a later run can still recognise an empty leftover of its
/// own; a file the user put under the same name later is never taken for it.
/// Thread-safety: reentrant; separate processes may create and look up files at once.
namespace platform {

/// Creates `path` exclusively, opened with `flags` (plus O_CREAT, O_EXCL and O_CLOEXEC), and
/// records it as the program's. The descriptor, or -1 with `errno` set (EEXIST when anything
/// stands under the name).
int createOwnFile(const std::string& path, int flags);
/// Creates the first of `target` and its free names ("<stem> (2)<ext>", ...) that nothing
/// stands under, as `createOwnFile`; `name` is the name taken.
int createOwnFileUnderFreeName(const std::string& target, int flags, std::string& name);
/// Renames the program's file `from` to the first of `target` and its free names that nothing
/// stands under (never replacing a file), moving its record along; `name` is the name taken.
bool moveOwnFile(const std::string& from, const std::string& target, std::string& name);
/// True when `path` is a regular file the program created with `createOwnFile` and that
/// nothing has replaced since.
bool isOwnFile(const std::string& path);
/// Forgets the record of `path`; the file stays.
void forgetOwnFile(const std::string& path);
/// Every file recorded as the program's that still is (`isOwnFile`): what a recording left
/// without finishing, its writer having been stopped before it could forget them. In no
/// particular order.
std::vector<std::string> ownFiles();

} // namespace platform
