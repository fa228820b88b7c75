#pragma once

#include <string>
#include <vector>

/// Whether a file can be created under a name in a folder, asked before anything is written so
/// that a page can name the cause rather than fail part way.
/// Thread-safety: reentrant.
namespace platform {

/// Why the files named `names` (bare names, the longest a writer makes) cannot be created in
/// `folder`, as an errno value; 0 when nothing stands in the way. EINVAL: a name is empty or
/// holds "/", a line break or another control character (lists and settings name files on lines
/// of text); ENOENT or ENOTDIR: the folder is missing or no folder; EACCES or EROFS: the folder
/// cannot be written; ENAMETOOLONG: a name is longer than the folder allows. A file that
/// stands under a name is no obstacle: writers take a free name beside it.
int fileCreationProblem(const std::string& folder, const std::vector<std::string>& names);

} // namespace platform
