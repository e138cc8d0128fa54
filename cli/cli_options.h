// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of vellicor-cli: one option per run choice, the folder to list, and the
// picture export. Arguments are byte strings and stay byte for byte (folder names need not be
// valid UTF-8).
#include <string>
#include <vector>

#include "hash/file_hash.h"
#include "run/run_options.h"

namespace vellicor::cli {

enum class CliAction { Run, Help, Version, Picture, Catalogue, UsageError };

// The catalogue's commands (cli/catalogue_command.h).
enum class CatalogueCommand { None, Add, List, Remove, Find };

// How lines end: as the format and the place usually want (UsualLineEnd), or forced.
enum class LineEnds { Usual, Lf, Crlf };

struct CliRequest {
    CliAction action = CliAction::UsageError;
    // The run's choices; Folder is the FOLDER argument as typed.
    RunOptionValues options;
    // The results file; empty or "-" (with outputGiven) means standard output.
    bool outputGiven = false;
    std::string output;
    std::string picture;
    double dpi = kDefaultDpi;
    // The snapshot listed in place of FOLDER (--from); empty for a folder.
    std::string from;
    // The old side of a comparison (--compare OLD [NEW]): a folder or a snapshot; the new side
    // is FOLDER (empty: the folder the snapshot OLD was made from).
    std::string compare;
    std::string compareNew;
    // The snapshot or mtree manifest a folder is verified against (--verify FILE [FOLDER]), and the
    // folder (empty: the one the file was made from).
    std::string verify;
    std::string verifyFolder;
    // The catalogue's command and its values, as typed (the command checks the numbers and
    // dates); `catalogue` is the catalogue file, empty for the default one.
    CatalogueCommand catalogueCommand = CatalogueCommand::None;
    std::string catalogue;
    std::string label;  // --label, or the volume --catalogue-remove takes
    std::string pattern;
    std::string volume;
    std::string larger, smaller, newer, older;
    // Threads reading the folders: 0 chooses by itself, 1 reads on one thread only.
    int threads = 0;
    // No progress line and no notices on standard error.
    bool quiet = false;
    LineEnds lineEnds = LineEnds::Usual;
    // CSV names byte for byte, without the guard against formulas.
    bool csvRaw = false;
    // The duplicates report in place of the listing, and the hash it compares.
    bool duplicates = false;
    // Every FOLDER given, the first also in options.Folder: --duplicates takes several.
    std::vector<std::string> folders;
    hash::HashKind hash = hash::HashKind::Xxh128;
    // What is wrong, for a usage error.
    std::string error;

    static constexpr double kDefaultDpi = 96.0;
    static constexpr int kMaxThreads = 64;

    bool ToStandardOutput() const { return !outputGiven || output == "-"; }
};

// Parses the arguments that follow the program name. Options and FOLDER may come in any order;
// "--" ends the options. Options with a value take it as the next argument or after "="
// ("--name=a*", "-oFILE" for the short form); "--date" takes its value only after "=".
CliRequest ParseCommandLine(const std::vector<std::string>& args);

// The end of each line of the results: CR LF for the classic text in a file (its format) and for
// CSV (RFC 4180), LF for JSON, HTML, Markdown and the text on standard output; --line-ends
// forces either.
std::string LineEndOf(const CliRequest& request);

// The usage text, ending with a newline; its first line is UsageLine().
std::string UsageText();

// The one line of usage shown with a usage error, without a newline.
std::string UsageLine();

// The --version text: the version and the licence, ending with a newline.
std::string VersionText();

}  // namespace vellicor::cli
