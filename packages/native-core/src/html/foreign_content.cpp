// foreign_content.cpp: the adjustment tables of the foreign content rules, each sorted by
// its lowercase key for binary search.
#include "html/foreign_content.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

namespace html {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// Keys are the full lowercase names and must stay in strictly ascending byte order, because
// find_pair binary-searches them. Names that are already all lowercase, such as "rect", need no
// entry, since a miss hands the name back as it came.
constexpr std::array svg_tag_names = std::to_array<Pair>({
    {"altglyph", "altGlyph"},
    {"altglyphdef", "altGlyphDef"},
    {"altglyphitem", "altGlyphItem"},
    {"animatecolor", "animateColor"},
    {"animatemotion", "animateMotion"},
    {"animatetransform", "animateTransform"},
    {"clippath", "clipPath"},
    {"feblend", "feBlend"},
    {"fecolormatrix", "feColorMatrix"},
    {"fecomponenttransfer", "feComponentTransfer"},
    {"fecomposite", "feComposite"},
    {"feconvolvematrix", "feConvolveMatrix"},
    {"fediffuselighting", "feDiffuseLighting"},
    {"fedisplacementmap", "feDisplacementMap"},
    {"fedistantlight", "feDistantLight"},
    {"fedropshadow", "feDropShadow"},
    {"feflood", "feFlood"},
    {"fefunca", "feFuncA"},
    {"fefuncb", "feFuncB"},
    {"fefuncg", "feFuncG"},
    {"fefuncr", "feFuncR"},
    {"fegaussianblur", "feGaussianBlur"},
    {"feimage", "feImage"},
    {"femerge", "feMerge"},
    {"femergenode", "feMergeNode"},
    {"femorphology", "feMorphology"},
    {"feoffset", "feOffset"},
    {"fepointlight", "fePointLight"},
    {"fespecularlighting", "feSpecularLighting"},
    {"fespotlight", "feSpotLight"},
    {"fetile", "feTile"},
    {"feturbulence", "feTurbulence"},
    {"foreignobject", "foreignObject"},
    {"glyphref", "glyphRef"},
    {"lineargradient", "linearGradient"},
    {"radialgradient", "radialGradient"},
    {"textpath", "textPath"},
});

// Kept apart from the tag table so that a name is adjusted only in its own role: "viewbox" becomes
// "viewBox" as an attribute but stays as it is when looked up as a tag. The same ordering rule
// holds here.
constexpr std::array svg_attribute_names = std::to_array<Pair>({
    {"attributename", "attributeName"},
    {"attributetype", "attributeType"},
    {"basefrequency", "baseFrequency"},
    {"baseprofile", "baseProfile"},
    {"calcmode", "calcMode"},
    {"clippathunits", "clipPathUnits"},
    {"diffuseconstant", "diffuseConstant"},
    {"edgemode", "edgeMode"},
    {"filterunits", "filterUnits"},
    {"glyphref", "glyphRef"},
    {"gradienttransform", "gradientTransform"},
    {"gradientunits", "gradientUnits"},
    {"kernelmatrix", "kernelMatrix"},
    {"kernelunitlength", "kernelUnitLength"},
    {"keypoints", "keyPoints"},
    {"keysplines", "keySplines"},
    {"keytimes", "keyTimes"},
    {"lengthadjust", "lengthAdjust"},
    {"limitingconeangle", "limitingConeAngle"},
    {"markerheight", "markerHeight"},
    {"markerunits", "markerUnits"},
    {"markerwidth", "markerWidth"},
    {"maskcontentunits", "maskContentUnits"},
    {"maskunits", "maskUnits"},
    {"numoctaves", "numOctaves"},
    {"pathlength", "pathLength"},
    {"patterncontentunits", "patternContentUnits"},
    {"patterntransform", "patternTransform"},
    {"patternunits", "patternUnits"},
    {"pointsatx", "pointsAtX"},
    {"pointsaty", "pointsAtY"},
    {"pointsatz", "pointsAtZ"},
    {"preservealpha", "preserveAlpha"},
    {"preserveaspectratio", "preserveAspectRatio"},
    {"primitiveunits", "primitiveUnits"},
    {"refx", "refX"},
    {"refy", "refY"},
    {"repeatcount", "repeatCount"},
    {"repeatdur", "repeatDur"},
    {"requiredextensions", "requiredExtensions"},
    {"requiredfeatures", "requiredFeatures"},
    {"specularconstant", "specularConstant"},
    {"specularexponent", "specularExponent"},
    {"spreadmethod", "spreadMethod"},
    {"startoffset", "startOffset"},
    {"stddeviation", "stdDeviation"},
    {"stitchtiles", "stitchTiles"},
    {"surfacescale", "surfaceScale"},
    {"systemlanguage", "systemLanguage"},
    {"tablevalues", "tableValues"},
    {"targetx", "targetX"},
    {"targety", "targetY"},
    {"textlength", "textLength"},
    {"viewbox", "viewBox"},
    {"viewtarget", "viewTarget"},
    {"xchannelselector", "xChannelSelector"},
    {"ychannelselector", "yChannelSelector"},
    {"zoomandpan", "zoomAndPan"},
});

// Pairs the whole attribute name, colon included, with the split form that is copied out on a
// match.
struct ForeignEntry {
  std::string_view key;
  ForeignAttributeName name;
};

// Searched from front to back, so the order of entries does not affect the result. Plain "xmlns"
// has an empty prefix and keeps its whole name as the local part, while "xmlns:xlink" is split at
// the colon.
constexpr std::array foreign_attributes = std::to_array<ForeignEntry>({
    {"xlink:actuate", {"xlink", "actuate", Namespace::XLink}},
    {"xlink:arcrole", {"xlink", "arcrole", Namespace::XLink}},
    {"xlink:href", {"xlink", "href", Namespace::XLink}},
    {"xlink:role", {"xlink", "role", Namespace::XLink}},
    {"xlink:show", {"xlink", "show", Namespace::XLink}},
    {"xlink:title", {"xlink", "title", Namespace::XLink}},
    {"xlink:type", {"xlink", "type", Namespace::XLink}},
    {"xml:lang", {"xml", "lang", Namespace::Xml}},
    {"xml:space", {"xml", "space", Namespace::Xml}},
    {"xmlns", {"", "xmlns", Namespace::Xmlns}},
    {"xmlns:xlink", {"xmlns", "xlink", Namespace::Xmlns}},
});

// Compares each key with its predecessor using a strict less-than, so a duplicate key fails just
// as a misplaced one does. Being constexpr, it can run inside the static_assert below.
constexpr bool sorted_pairs(const auto& table) {
  // Starting at 1 keeps i - 1 in range; a table of zero or one entries counts as sorted.
  for (std::size_t i = 1; i < table.size(); ++i)
    if (!(table[i - 1].first < table[i].first)) return false;
  return true;
}
// An entry added out of order stops the build here, instead of making the binary search silently
// miss names at run time.
static_assert(sorted_pairs(svg_tag_names) && sorted_pairs(svg_attribute_names));

// The result views either a string literal from the table or the caller's own characters, so after
// a miss it is valid only as long as the buffer behind `key`.
std::string_view find_pair(std::span<const Pair> table, std::string_view key) noexcept {
  // Finds the first entry whose key is not less than `key`, which may be a different name or the
  // end of the table.
  auto it =
      std::lower_bound(table.begin(), table.end(), key, [](const Pair& p, std::string_view k) { return p.first < k; });
  // The end test must come first, as "use" sorts after the last tag key, "textpath", and leaves
  // nothing to dereference. "rect" lands on "textpath", fails the equality test and is returned
  // unchanged.
  return it != table.end() && it->first == key ? it->second : key;
}

}  // namespace

std::string_view adjust_svg_tag_name(std::string_view lowercase) noexcept {
  return find_pair(svg_tag_names, lowercase);
}

std::string_view adjust_svg_attribute_name(std::string_view lowercase) noexcept {
  return find_pair(svg_attribute_names, lowercase);
}

// One name needs no table. As with the SVG lookups, an unmatched name comes back as a view of the
// caller's buffer.
std::string_view adjust_mathml_attribute_name(std::string_view lowercase) noexcept {
  return lowercase == "definitionurl" ? std::string_view("definitionURL") : lowercase;
}

// `out` is written only when the result is true; on false it keeps whatever the caller had in it.
bool adjust_foreign_attribute(std::string_view lowercase, ForeignAttributeName& out) noexcept {
  // The shortest key, "xmlns", has five characters and every key starts with 'x', so no entry can
  // be lost here. The length test also guards the index into an empty name. A new key that is
  // shorter or starts differently would need this line changed.
  if (lowercase.size() < 5 || lowercase[0] != 'x') return false;  // the common case, fast
  for (const ForeignEntry& e : foreign_attributes) {
    if (e.key == lowercase) {
      out = e.name;
      return true;
    }
  }
  // Names that pass the quick test but have no entry end here, for example "xml:base"; the match
  // is on the whole name, not on the prefix.
  return false;
}

}  // namespace html
