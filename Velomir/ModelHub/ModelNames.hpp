#pragma once
// The fixed file names of every model family, the rules that compose the variant-dependent ones,
// and the set of files each repository needs to count as present.
#include "Velomir/ModelHub/DiarizationModelNames.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/SortformerModelNames.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"

#include <optional>
#include <string_view>

namespace velomir::ModelNames {

// Preprocessor, the precision's encoder, decoder and the v3 joint decision.
NameSet parakeetFiles(ParakeetEncoderPrecision precision);

// The files that must exist in the repository's folder for it to count as present. An
// unrecognized variant falls back to the repository's default set; never fails.
NameSet requiredModels(Repo repo, std::optional<std::string_view> variant = std::nullopt);

// The repository's folders (below its sub-path) whose files their readers fetch on their own,
// into places of their own: a download of the repository leaves them out, so no file is kept
// twice. Kokoro's Mandarin and Japanese front-end data; none elsewhere.
NameSet foldersFetchedApart(Repo repo);

}  // namespace velomir::ModelNames
