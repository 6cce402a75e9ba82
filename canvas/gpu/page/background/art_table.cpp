// The built-in template art: our own drawings, pale so that text reads over them (a dark theme
// recolours every six-digit colour). A drawing's digests are those of its SVG text saved as a file, as
// the stock pictures of the same designs are; two of them were also saved with CRLF line ends.
// Whole-page drawings are 612 x 792 (a Letter page in points); margins, bands and corners have the box
// the designs give them, and every drawing states its own width and height in pixels.
//
// Index: the drawings in table order, each with its digests; the table; the look-up by name.
#include "canvas/gpu/page/background/art_table.hpp"

#include <algorithm>
#include <array>

namespace canvas {
namespace art_table_detail {

// ---- The drawings ----------------------------------------------------------------------------------

constexpr std::string_view kBambooArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><linearGradient id="kstem" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#cfe3b0"/><stop offset="0.5" stop-color="#e6f0d2"/><stop offset="1" stop-color="#bcd69a"/></linearGradient></defs>
<rect x="14" y="0" width="16" height="792" fill="url(#kstem)"/>
<rect x="12.5" y="44" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="147.9" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="248.5" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="328.7" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="418.5" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="506.5" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="602.5" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="12.5" y="704.1" width="19" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="38" y="60" width="12" height="732" fill="url(#kstem)"/>
<rect x="36.5" y="100.9" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="204.3" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="291.6" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="392.1" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="462.2" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="550" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="648.8" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="36.5" y="728" width="15" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="58" y="140" width="9" height="652" fill="url(#kstem)"/>
<rect x="56.5" y="207" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="278.3" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="349.3" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="440.9" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="548.5" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="633.8" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<rect x="56.5" y="712.4" width="12" height="3.5" fill="#a9c888" rx="1.5"/>
<path d="M30,410.9 C39.7,432.7 67.7,446.3 85.8,450.1 C76.1,434.2 53.8,412.6 30,410.9Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,198.3 C86.3,204.1 111.4,192.9 124.3,182.7 C108,180.3 80.7,183.1 66,198.3Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M50,717.5 C68.4,717.8 86.9,702.7 95.5,691.3 C81.3,692.9 58.9,701.5 50,717.5Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,695.8 C81.9,696.1 98.1,683 105.5,673 C93.1,674.5 73.7,681.9 66,695.8Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,650.9 C87.8,651.2 109.8,633.3 119.9,619.7 C103.1,621.7 76.6,631.8 66,650.9Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,732.7 C51,714.2 20.5,708.3 2,709.4 C15.5,722.1 42.6,737.2 66,732.7Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M50,396.6 C43.5,382 24.8,372.9 12.6,370.4 C19.1,381 34.1,395.4 50,396.6Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M50,454.2 C59.3,475.1 86.1,488.1 103.6,491.7 C94.2,476.6 72.8,455.8 50,454.2Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,314 C85,314.3 104.3,298.7 113.1,286.8 C98.4,288.5 75.2,297.4 66,314Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,605.7 C74.5,624.9 99.1,636.8 115.1,640.1 C106.5,626.2 86.9,607.2 66,605.7Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M50,426.2 C41,406 15,393.4 -1.8,389.9 C7.2,404.6 27.9,424.7 50,426.2Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M66,300.5 C74.5,319.7 99.1,331.6 115.1,334.9 C106.5,321 86.9,302 66,300.5Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M30,592 C15.6,574.3 -13.5,568.7 -31.3,569.7 C-18.4,581.9 7.6,596.4 30,592Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<path d="M50,383.6 C68.9,383.9 88,368.3 96.8,356.5 C82.2,358.2 59.2,367 50,383.6Z" fill="#d2e6b8" stroke="#b3d192" stroke-width="0.8"/>
<rect x="0" y="0" width="612" height="3" fill="#d7e8c0"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBambooDigests = {
    "4cc5dcda9e834138514e36cdfb2d948e7dd683359d6e509f1345ed36bad939a1",
};

constexpr std::string_view kBinocularsCornerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 354 80" preserveAspectRatio="none" width="472" height="106.7">
<rect x="0" y="70" width="354" height="3" fill="#c9d6e3"/>
<rect x="0" y="76" width="354" height="1.2" fill="#dde6ef"/>
<rect x="26" y="18" width="20" height="22" fill="#aebccb" rx="4"/>
<rect x="58" y="18" width="20" height="22" fill="#aebccb" rx="4"/>
<rect x="44" y="24" width="16" height="10" fill="#c8d3df" rx="3"/>
<circle cx="34" cy="50" r="19" fill="#c8d3df" stroke="#aebccb" stroke-width="3"/>
<circle cx="72" cy="50" r="19" fill="#c8d3df" stroke="#aebccb" stroke-width="3"/>
<circle cx="34" cy="50" r="11" fill="#e8eef5"/>
<circle cx="72" cy="50" r="11" fill="#e8eef5"/>
<circle cx="30" cy="46" r="3.5" fill="#ffffff"/>
<circle cx="68" cy="46" r="3.5" fill="#ffffff"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBinocularsCornerDigests = {
    "e3fac7889b374854510d3758918f91e35ee09c399d254115121a5dd3ed96061d",
};

constexpr std::string_view kBlackAndGreenTitleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 634 40" preserveAspectRatio="none" width="845" height="53">
<defs><linearGradient id="kgreen" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#cfe8b8"/><stop offset="1" stop-color="#e8f4dc"/></linearGradient></defs>
<rect x="0" y="0" width="634" height="26" fill="url(#kgreen)"/>
<rect x="0" y="26" width="634" height="5" fill="#5b5b5b"/>
<rect x="0" y="33" width="634" height="1.5" fill="#9ccc74"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlackAndGreenTitleDigests = {
    "aa8fd910dadb1c564f1fdce38240d71a599e8e05fbd9703f37580f08d6ab3677",
};

constexpr std::string_view kBlueBubblesCornerMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 60 248" preserveAspectRatio="none" width="79.5" height="330">
<circle cx="18.9" cy="2.3" r="16" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="18.1" cy="16" r="15.4" fill="#bcd7f0" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="42.7" cy="26.4" r="14.9" fill="#bcd7f0" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="31.2" cy="35.9" r="14.3" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="40.6" cy="52.6" r="13.7" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="44.4" cy="58.2" r="13.1" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="19.3" cy="75.3" r="12.6" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="43.2" cy="81.4" r="12" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="33.9" cy="90.6" r="11.4" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.7" cy="106" r="10.9" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="47.5" cy="115" r="10.3" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21.6" cy="123.5" r="9.7" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="30.3" cy="143" r="9.1" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="20.9" cy="150.1" r="8.6" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21.4" cy="158.7" r="8" fill="#bcd7f0" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="28.3" cy="169.1" r="7.4" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="36.9" cy="184.7" r="6.9" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="38.2" cy="192.2" r="6.3" fill="#bcd7f0" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="15.6" cy="206" r="5.7" fill="#9ec2e6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="22.8" cy="215.9" r="5.1" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="14.7" cy="230.7" r="4.6" fill="#d3e5f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="7.2" cy="236.6" r="4" fill="#a9cbeb" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueBubblesCornerMarginDigests = {
    "886fec31d5dc5797109fafc7035fe76ec095bc99294e81c9e8482d11ed75bd17",
};

constexpr std::string_view kBlueBubblesCornerTopArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 48 64" preserveAspectRatio="none" width="63.6" height="85">
<circle cx="20" cy="14" r="12" fill="#a9cbeb" fill-opacity="0.8"/>
<circle cx="38" cy="26" r="8" fill="#bcd7f0" fill-opacity="0.8"/>
<circle cx="12" cy="38" r="7" fill="#d3e5f6"/>
<circle cx="30" cy="48" r="5" fill="#9ec2e6" fill-opacity="0.7"/>
<circle cx="42" cy="56" r="3" fill="#bcd7f0"/>
<circle cx="16" cy="11" r="3" fill="#ffffff" fill-opacity="0.7"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueBubblesCornerTopDigests = {
    "3f6261c2e22170d69a5bd1881d5860b33912dee7575e758065a38bd338cde227",
};

constexpr std::string_view kBlueCloudsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><linearGradient id="ksky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#d6e8f7"/><stop offset="0.2" stop-color="#eef5fb"/><stop offset="0.8" stop-color="#eef5fb"/><stop offset="1" stop-color="#d6e8f7"/></linearGradient></defs>
<rect x="0" y="0" width="612" height="792" fill="url(#ksky)"/>
<path d="M5,73.6 A27,27 0 0 1 47,46.6 A36,36 0 0 1 107,39.9 A27,27 0 0 1 147.5,56.8 A18,18 0 0 1 155,73.6Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M240,48.9 A21.6,21.6 0 0 1 273.6,27.3 A28.8,28.8 0 0 1 321.6,21.9 A21.6,21.6 0 0 1 354,35.4 A14.4,14.4 0 0 1 360,48.9Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M435,86.8 A30.6,30.6 0 0 1 482.6,56.2 A40.8,40.8 0 0 1 550.6,48.5 A30.6,30.6 0 0 1 596.5,67.7 A20.4,20.4 0 0 1 605,86.8Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M-10,762 A25.2,25.2 0 0 1 29.2,736.9 A33.6,33.6 0 0 1 85.2,730.5 A25.2,25.2 0 0 1 123,746.3 A16.8,16.8 0 0 1 130,762Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M240,788.4 A32.4,32.4 0 0 1 290.4,756 A43.2,43.2 0 0 1 362.4,747.9 A32.4,32.4 0 0 1 411,768.1 A21.6,21.6 0 0 1 420,788.4Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M500,748.9 A21.6,21.6 0 0 1 533.6,727.3 A28.8,28.8 0 0 1 581.6,721.9 A21.6,21.6 0 0 1 614,735.4 A14.4,14.4 0 0 1 620,748.9Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M-20,412.6 A14.4,14.4 0 0 1 2.4,398.2 A19.2,19.2 0 0 1 34.4,394.6 A14.4,14.4 0 0 1 56,403.6 A9.6,9.6 0 0 1 60,412.6Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
<path d="M565,311 A12.6,12.6 0 0 1 584.6,298.4 A16.8,16.8 0 0 1 612.6,295.3 A12.6,12.6 0 0 1 631.5,303.1 A8.4,8.4 0 0 1 635,311Z" fill="#ffffff" fill-opacity="0.9" stroke="#c6dcf0" stroke-width="1.2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueCloudsDigests = {
    "c9273606ec60c7300820bbba46bfb1eac9502f4ecb8ffb52c4d6ec6c411ac64b",
};

constexpr std::string_view kBlueDotsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><pattern id="kdot" width="18" height="18" patternUnits="userSpaceOnUse"><circle cx="9" cy="9" r="3.2" fill="#c2daf2"/></pattern><pattern id="kfine" width="12" height="12" patternUnits="userSpaceOnUse"><circle cx="6" cy="6" r="1.6" fill="#d9e8f7"/></pattern></defs>
<rect x="0" y="0" width="54" height="792" fill="url(#kdot)"/>
<rect x="54" y="0" width="36" height="792" fill="url(#kfine)"/>
<rect x="90" y="0" width="522" height="36" fill="url(#kfine)"/>
<rect x="54" y="0" width="1.5" height="792" fill="#b5d1ee"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueDotsDigests = {
    "b974d314429d2955a267aaa5d5ad2583c53d1ea1c7571da5b51c78bf0579bdd2",
};

constexpr std::string_view kBlueFlowArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 33 498" preserveAspectRatio="none" width="44" height="664">
<defs><linearGradient id="kflow" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#cfe2f5"/><stop offset="1" stop-color="#8fb8e0"/></linearGradient></defs>
<rect x="0" y="0" width="33" height="498" fill="#eaf2fb"/>
<path d="M8,0 q-10,22.5 0,45 q10,22.5 0,45 q-10,22.5 0,45 q10,22.5 0,45 q-10,22.5 0,45 q10,22.5 0,45 q-10,22.5 0,45 q10,22.5 0,45 q-10,22.5 0,45 q10,22.5 0,45 q-10,22.5 0,45 q10,22.5 0,45" fill="none" stroke="#b8d3ef" stroke-width="5" stroke-linecap="round"/>
<path d="M15,0 q14,22.5 0,45 q-14,22.5 0,45 q14,22.5 0,45 q-14,22.5 0,45 q14,22.5 0,45 q-14,22.5 0,45 q14,22.5 0,45 q-14,22.5 0,45 q14,22.5 0,45 q-14,22.5 0,45 q14,22.5 0,45 q-14,22.5 0,45" fill="none" stroke="url(#kflow)" stroke-width="4" stroke-linecap="round"/>
<path d="M24,0 q-8,22.5 0,45 q8,22.5 0,45 q-8,22.5 0,45 q8,22.5 0,45 q-8,22.5 0,45 q8,22.5 0,45 q-8,22.5 0,45 q8,22.5 0,45 q-8,22.5 0,45 q8,22.5 0,45 q-8,22.5 0,45 q8,22.5 0,45" fill="none" stroke="#a3c5e9" stroke-width="3" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 2> kBlueFlowDigests = {
    "8f9236bfbbf125a82ccc5b10a4abbffd6eb21b008cf484766e5bc7d6ea2a760b",
    "f3b55aa1694faa9d362befb3d6eb83ae56438d42a03dfbce450f4476f7d5545f",
};

constexpr std::string_view kBlueMistMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 36 432" preserveAspectRatio="none" width="48" height="576">
<defs><linearGradient id="kmist" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#b9d4ee" stop-opacity="0.9"/><stop offset="0.6" stop-color="#d9e7f6" stop-opacity="0.6"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient><radialGradient id="kpuff" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#c6dcf2" stop-opacity="0.8"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient></defs>
<rect x="0" y="0" width="36" height="432" fill="url(#kmist)"/>
<ellipse cx="18" cy="40" rx="22" ry="35.2" fill="url(#kpuff)"/>
<ellipse cx="18" cy="130" rx="26" ry="41.6" fill="url(#kpuff)"/>
<ellipse cx="18" cy="230" rx="20" ry="32" fill="url(#kpuff)"/>
<ellipse cx="18" cy="320" rx="16" ry="25.6" fill="url(#kpuff)"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueMistMarginDigests = {
    "91d733ab337754de24b53af2d09f84e1f8e9f6c008f13067481df7eb412a7976",
};

constexpr std::string_view kBlueStripeTitleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 662 103" preserveAspectRatio="none" width="883" height="137">
<rect x="0" y="10" width="662" height="58" fill="#e4eef8"/>
<rect x="0" y="70" width="662" height="8" fill="#a9c8e8"/>
<rect x="0" y="82" width="662" height="3" fill="#c6dbf0"/>
<rect x="0" y="89" width="662" height="1.5" fill="#d8e6f5"/>
<rect x="0" y="4" width="662" height="2" fill="#c6dbf0"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueStripeTitleDigests = {
    "ea599a20412ded98316e977245709897b60038fe7e3b0a3369e700f1705d18ae",
};

constexpr std::string_view kBlueStripesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="0" y="0" width="10" height="792" fill="#c9ddf1"/>
<rect x="14" y="0" width="6" height="792" fill="#b4cfeb"/>
<rect x="24" y="0" width="14" height="792" fill="#dbe8f6"/>
<rect x="41" y="0" width="5" height="792" fill="#a9c8e8"/>
<rect x="54" y="0" width="2" height="792" fill="#c9ddf1"/>
<rect x="0" y="0" width="612" height="8" fill="#dbe8f6"/>
<rect x="0" y="11" width="612" height="2" fill="#b4cfeb"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueStripesDigests = {
    "a83c0222bc9232ac13f0ceeb7a8ee6039f149cce16778de70a8a3849d17d0596",
};

constexpr std::string_view kBlueSwirlsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<path d="M102.4,40 L98,58.9 L88.3,75.1 L74.3,87.2 L57.6,94.2 L40,95.6 L23.2,91.6 L8.9,82.8 L-1.7,70.3 L-7.7,55.5 L-8.8,40 L-5.1,25.4 L2.8,12.9 L13.7,3.9 L26.6,-1.2 L40,-1.9 L52.5,1.4 L63.1,8.3 L70.6,17.7 L74.7,28.7 L75.1,40 L72.1,50.4 L66.2,59 L58.2,65.1 L49.2,68.2 L40,68.3 L31.7,65.6 L25,60.7 L20.4,54.2 L18.3,47.1 L18.5,40 L20.9,33.8 L24.8,29 L29.8,25.9 L35,24.7 L40,25.3 L44.1,27.3 L47,30.3 L48.6,33.8 L48.8,37.2 L47.9,40 L46.2,42 L44.1,43 L42.2,43 L40.7,42.3" fill="none" stroke="#b7d2ee" stroke-width="7" stroke-linecap="round"/>
<path d="M120,61.2 L110.6,59 L102.5,54.1 L96.4,47.1 L92.9,38.8 L92.2,30 L94.2,21.6 L98.6,14.5 L104.9,9.2 L112.3,6.2 L120,5.6 L127.3,7.5 L133.5,11.4 L138.1,16.9 L140.6,23.3 L141,30 L139.3,36.3 L135.9,41.5 L131.1,45.3 L125.6,47.4 L120,47.6 L114.8,46.1 L110.5,43.1 L107.4,39.1 L105.9,34.6 L105.8,30 L107.2,25.8 L109.7,22.5 L112.9,20.2 L116.5,19.1 L120,19.3 L123.1,20.4 L125.5,22.4 L127,24.9 L127.6,27.5 L127.3,30 L126.3,32.1 L124.8,33.5 L123.1,34.3 L121.4,34.4 L120,33.9 L119,33.1 L118.5,32.1 L118.5,31.1 L118.9,30.4" fill="none" stroke="#cbdff3" stroke-width="4" stroke-linecap="round"/>
<path d="M-5.4,130 L-2.9,119.3 L2.6,110.1 L10.6,103.3 L20,99.3 L30,98.5 L39.5,100.8 L47.6,105.8 L53.6,112.8 L57,121.2 L57.6,130 L55.5,138.3 L51.1,145.3 L44.9,150.5 L37.6,153.3 L30,153.8 L22.9,151.9 L16.9,148 L12.6,142.6 L10.3,136.4 L10.1,130 L11.8,124.1 L15.1,119.2 L19.7,115.8 L24.8,114 L30,114 L34.7,115.5 L38.5,118.3 L41.1,121.9 L42.3,126 L42.2,130 L40.8,133.5 L38.6,136.2 L35.8,138 L32.8,138.6 L30,138.3 L27.7,137.2 L26,135.5 L25.1,133.5 L25,131.6 L25.5,130 L26.5,128.9 L27.6,128.3 L28.7,128.3 L29.6,128.7" fill="none" stroke="#cbdff3" stroke-width="4.4" stroke-linecap="round"/>
<path d="M507.6,750 L512,731.1 L521.7,714.9 L535.7,702.8 L552.4,695.8 L570,694.4 L586.8,698.4 L601.1,707.2 L611.7,719.7 L617.7,734.5 L618.8,750 L615.1,764.6 L607.2,777.1 L596.3,786.1 L583.4,791.2 L570,791.9 L557.5,788.6 L546.9,781.7 L539.4,772.3 L535.3,761.3 L534.9,750 L537.9,739.6 L543.8,731 L551.8,724.9 L560.8,721.8 L570,721.7 L578.3,724.4 L585,729.3 L589.6,735.8 L591.7,742.9 L591.5,750 L589.1,756.2 L585.2,761 L580.2,764.1 L575,765.3 L570,764.7 L565.9,762.7 L563,759.7 L561.4,756.2 L561.2,752.8 L562.1,750 L563.8,748 L565.9,747 L567.8,747 L569.3,747.7" fill="none" stroke="#b7d2ee" stroke-width="7" stroke-linecap="round"/>
<path d="M520.2,779.6 L514.1,786.2 L506.3,790.4 L497.8,792.1 L489.5,791 L482,787.5 L476.2,781.9 L472.5,775 L471.1,767.5 L472.1,760.1 L475.3,753.6 L480.2,748.6 L486.3,745.4 L492.8,744.3 L499.2,745.2 L504.8,748 L509.1,752.3 L511.7,757.6 L512.6,763.2 L511.7,768.5 L509.2,773.2 L505.5,776.7 L501.1,778.8 L496.5,779.4 L492.1,778.5 L488.4,776.4 L485.7,773.4 L484.1,769.9 L483.8,766.2 L484.6,762.8 L486.3,760 L488.7,758 L491.4,757 L494.2,756.9 L496.6,757.7 L498.4,759.1 L499.6,760.8 L500.1,762.7 L499.9,764.5 L499.2,765.9 L498.2,766.8 L497,767.3 L496,767.2 L495.2,766.7 L494.8,766.1" fill="none" stroke="#cbdff3" stroke-width="3.8" stroke-linecap="round"/>
<path d="M585,631.7 L595.1,634 L603.7,639.3 L610.2,646.7 L613.9,655.6 L614.6,665 L612.5,673.9 L607.8,681.6 L601.1,687.2 L593.3,690.4 L585,691 L577.2,689 L570.6,684.9 L565.7,679 L563,672.1 L562.6,665 L564.4,658.3 L568.1,652.7 L573.1,648.7 L579,646.5 L585,646.3 L590.6,647.9 L595.2,651 L598.4,655.3 L600.1,660.1 L600.1,665 L598.7,669.4 L596,673 L592.6,675.4 L588.8,676.6 L585,676.5 L581.7,675.2 L579.1,673.1 L577.5,670.5 L576.9,667.6 L577.2,665 L578.2,662.8 L579.8,661.3 L581.7,660.4 L583.5,660.3 L585,660.8 L586.1,661.7 L586.6,662.8 L586.6,663.8 L586.2,664.6" fill="none" stroke="#cbdff3" stroke-width="4.2" stroke-linecap="round"/>
<path d="M606.2,56.2 L600.2,59.9 L593.4,61.6 L586.7,61.1 L580.5,58.6 L575.6,54.4 L572.3,49 L570.9,43 L571.4,37 L573.6,31.7 L577.4,27.4 L582.1,24.5 L587.4,23.3 L592.6,23.8 L597.2,25.9 L600.9,29.1 L603.3,33.2 L604.2,37.8 L603.7,42.2 L601.9,46.1 L599.1,49.1 L595.6,51 L591.9,51.7 L588.2,51.2 L585.1,49.7 L582.7,47.3 L581.2,44.5 L580.7,41.5 L581.2,38.6 L582.5,36.2 L584.4,34.4 L586.6,33.4 L588.9,33.2 L591,33.7 L592.7,34.8 L593.8,36.2 L594.3,37.8 L594.3,39.3 L593.8,40.6 L593,41.5 L592,42 L591.1,42.1 L590.3,41.9 L589.8,41.4 L589.6,40.8" fill="none" stroke="#d9e7f6" stroke-width="3.2" stroke-linecap="round"/>
<path d="M3.5,757.2 L7.4,751.2 L12.8,746.9 L19.1,744.4 L25.7,744.1 L32,745.8 L37.2,749.3 L41.1,754.2 L43.1,759.8 L43.4,765.6 L41.8,771.1 L38.7,775.7 L34.4,779 L29.5,780.7 L24.4,780.9 L19.7,779.5 L15.8,776.7 L13.1,773 L11.7,768.8 L11.6,764.5 L12.9,760.6 L15.2,757.4 L18.4,755.2 L21.9,754.1 L25.4,754.1 L28.6,755.2 L31.1,757.2 L32.8,759.8 L33.5,762.6 L33.4,765.3 L32.4,767.7 L30.8,769.5 L28.8,770.7 L26.8,771.1 L24.8,770.9 L23.2,770.1 L22,768.8 L21.4,767.4 L21.3,766.1 L21.6,764.9 L22.3,764 L23.1,763.5 L23.9,763.4 L24.6,763.7 L25,764.1" fill="none" stroke="#d9e7f6" stroke-width="3.2" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueSwirlsDigests = {
    "17fd43669c17fe90132c846350fa2110339de4a3395ae9384bb34e3f4263f84f",
};

constexpr std::string_view kBlueWaveTitleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 547 43" preserveAspectRatio="none" width="729.6" height="57.2">
<path d="M0,22 q35,-10 70,0 q35,10 70,0 q35,-10 70,0 q35,10 70,0 q35,-10 70,0 q35,10 70,0 q35,-10 70,0 q35,10 70,0 L547,43 L0,43Z" fill="#dbe8f6"/>
<path d="M0,28 q27.5,8 55,0 q27.5,-8 55,0 q27.5,8 55,0 q27.5,-8 55,0 q27.5,8 55,0 q27.5,-8 55,0 q27.5,8 55,0 q27.5,-8 55,0 q27.5,8 55,0 q27.5,-8 55,0 q27.5,8 55,0" fill="none" stroke="#a9c8e8" stroke-width="2.5"/>
<path d="M0,34 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0 q22.5,6 45,0 q22.5,-6 45,0" fill="none" stroke="#c6dbf0" stroke-width="1.5"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueWaveTitleDigests = {
    "16bbdb15275ebf3dd40e888fed427da17decf6e72adcc227fe8163446c423d33",
};

constexpr std::string_view kBlueWavesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<path d="M-20,700 q50,-24 100,0 q50,24 100,0 q50,-24 100,0 q50,24 100,0 q50,-24 100,0 q50,24 100,0 q50,-24 100,0 L652,792 L-20,792Z" fill="#e1ecf8"/>
<path d="M-20,725 q45,20 90,0 q45,-20 90,0 q45,20 90,0 q45,-20 90,0 q45,20 90,0 q45,-20 90,0 q45,20 90,0 q45,-20 90,0 L652,792 L-20,792Z" fill="#cde0f3"/>
<path d="M-20,750 q40,-18 80,0 q40,18 80,0 q40,-18 80,0 q40,18 80,0 q40,-18 80,0 q40,18 80,0 q40,-18 80,0 q40,18 80,0 q40,-18 80,0 L652,792 L-20,792Z" fill="#b9d3ee"/>
<path d="M-20,772 q35,14 70,0 q35,-14 70,0 q35,14 70,0 q35,-14 70,0 q35,14 70,0 q35,-14 70,0 q35,14 70,0 q35,-14 70,0 q35,14 70,0 q35,-14 70,0 L652,792 L-20,792Z" fill="#a7c7e8"/>
<path d="M-20,18 q45,-12 90,0 q45,12 90,0 q45,-12 90,0 q45,12 90,0 q45,-12 90,0 q45,12 90,0 q45,-12 90,0 q45,12 90,0" fill="none" stroke="#cde0f3" stroke-width="4"/>
<path d="M-20,34 q45,10 90,0 q45,-10 90,0 q45,10 90,0 q45,-10 90,0 q45,10 90,0 q45,-10 90,0 q45,10 90,0 q45,-10 90,0" fill="none" stroke="#e1ecf8" stroke-width="4"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBlueWavesDigests = {
    "9d5caf1228e08d7402a641ff087d72302a3f412cbe28663ad6ac513f6ee357d1",
};

constexpr std::string_view kBooksArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 184 659" preserveAspectRatio="none" width="245.2" height="878.5">
<rect x="20" y="0" width="4" height="659" fill="#e2d6c6"/>
<rect x="22.2" y="6" width="146.8" height="27.5" fill="#c9d9e8" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="26.3" y="35.5" width="112.7" height="26.8" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="37.4" y="64.3" width="142.6" height="23.5" fill="#c9d9e8" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30.4" y="89.8" width="127.8" height="15.6" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="26.1" y="107.5" width="152.9" height="17.7" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="27.6" y="127.2" width="125.3" height="19" fill="#c7e2df" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="26.2" y="148.1" width="132.8" height="21.2" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30.3" y="171.3" width="149.7" height="20.9" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="38.7" y="194.1" width="141.3" height="22" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="36.6" y="218.1" width="113.3" height="24.9" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="24.5" y="245" width="118.6" height="14.3" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="34.9" y="261.3" width="124.3" height="23.7" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="37.4" y="286.9" width="142.6" height="16.1" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30.4" y="305.1" width="149.6" height="14.7" fill="#dacde6" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="38.6" y="321.7" width="121.6" height="18.1" fill="#dacde6" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="28.4" y="341.9" width="121.8" height="27.3" fill="#d5e5c9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="33.3" y="371.1" width="129.3" height="16.3" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="29.9" y="389.4" width="113.7" height="18.7" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30.5" y="410.1" width="115.8" height="25.1" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="22.3" y="437.3" width="123" height="19.5" fill="#c7e2df" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="23.2" y="458.7" width="132.5" height="15.3" fill="#e8c9c0" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="24.9" y="476" width="135" height="27.2" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="31" y="505.3" width="135" height="26.2" fill="#efe0b9" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="32.3" y="533.5" width="133.1" height="25.8" fill="#ecd3b5" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30.1" y="561.3" width="146" height="24.6" fill="#c7e2df" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="22.2" y="587.9" width="126.7" height="15.2" fill="#c7e2df" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="29.8" y="605" width="112.8" height="25.7" fill="#c7e2df" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<rect x="30" y="632.7" width="137.4" height="18.2" fill="#e8c9c0" rx="2" stroke="#c2b4a2" stroke-width="0.8"/>
<path d="M30.2,9h3v21.5h-3zM153,9h3v21.5h-3zM34.3,38.5h3v20.8h-3zM123,38.5h3v20.8h-3zM45.4,67.3h3v17.5h-3zM164,67.3h3v17.5h-3zM38.4,92.8h3v9.6h-3zM142.2,92.8h3v9.6h-3zM34.1,110.5h3v11.7h-3zM163,110.5h3v11.7h-3zM35.6,130.2h3v13h-3zM136.9,130.2h3v13h-3zM34.2,151.1h3v15.2h-3zM142.9,151.1h3v15.2h-3zM38.3,174.3h3v14.9h-3zM164,174.3h3v14.9h-3zM46.7,197.1h3v16h-3zM164,197.1h3v16h-3zM44.6,221.1h3v18.9h-3zM133.9,221.1h3v18.9h-3zM32.5,248h3v8.3h-3zM127.1,248h3v8.3h-3zM42.9,264.3h3v17.7h-3zM143.3,264.3h3v17.7h-3zM45.4,289.9h3v10.1h-3zM164,289.9h3v10.1h-3zM38.4,308.1h3v8.7h-3zM164,308.1h3v8.7h-3zM46.6,324.7h3v12.1h-3zM144.2,324.7h3v12.1h-3zM36.4,344.9h3v21.3h-3zM134.1,344.9h3v21.3h-3zM41.3,374.1h3v10.3h-3zM146.6,374.1h3v10.3h-3zM37.9,392.4h3v12.7h-3zM127.7,392.4h3v12.7h-3zM38.5,413.1h3v19.1h-3zM130.3,413.1h3v19.1h-3zM30.3,440.3h3v13.5h-3zM129.3,440.3h3v13.5h-3zM31.2,461.7h3v9.3h-3zM139.7,461.7h3v9.3h-3zM32.9,479h3v21.2h-3zM143.8,479h3v21.2h-3zM39,508.3h3v20.2h-3zM150,508.3h3v20.2h-3zM40.3,536.5h3v19.8h-3zM149.4,536.5h3v19.8h-3zM38.1,564.3h3v18.6h-3zM160.1,564.3h3v18.6h-3zM30.2,590.9h3v9.2h-3zM132.8,590.9h3v9.2h-3zM37.8,608h3v19.7h-3zM126.6,608h3v19.7h-3zM38,635.7h3v12.2h-3zM151.4,635.7h3v12.2h-3z" fill="#ffffff" fill-opacity="0.6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBooksDigests = {
    "c970f94facc15c80293a18a16a0477d9adc889874f8e2d885cf533f95f330441",
};

constexpr std::string_view kBouquetArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="6" y="6" width="600" height="780" fill="none" stroke="#eddbe3" stroke-width="2" rx="10"/>
<path d="M130.6,147.3L299,330M142.5,137.3L301.9,330M116.2,168.9L294.1,330M122.3,126.9L295.7,330M184.1,123.4L303.5,330M213.9,115.5L304.7,330M193.1,173.4L294.3,330M144,167.7L297.6,330M111.4,123.4L297.1,330" fill="none" stroke="#bcd6a6" stroke-width="3"/>
<path d="M164.7,89.4 C182.8,78.4 182.3,55.1 176.4,40.8 C164.8,50.8 153.6,71.3 164.7,89.4Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M88.5,182.2 C68.3,175.9 51.1,191.7 44.2,205.5 C59.5,207.6 82.2,202.5 88.5,182.2Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M207.9,130.6 C226.8,140 246.3,127.1 255.2,114.6 C240.5,110.1 217.3,111.6 207.9,130.6Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M224.4,171.1 C234.8,189.6 258.1,190 272.5,184.8 C263,172.7 243,160.8 224.4,171.1Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M186.2,86.6 C206.6,81 212.6,58.5 211,43.2 C197,49.6 180.6,66.2 186.2,86.6Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M91,141.3 C78.4,124.2 55.2,126.9 41.5,134 C52.6,144.7 74,153.9 91,141.3Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M184.6,200.6 C180.7,221.4 198.4,236.6 212.8,241.9 C213.2,226.5 205.5,204.5 184.6,200.6Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M96.1,163.5 C77.9,152.6 57.5,163.9 47.6,175.7 C61.9,181.4 85.2,181.7 96.1,163.5Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M127.6,82.1 C137.2,63.2 124.4,43.7 111.9,34.6 C107.3,49.3 108.7,72.6 127.6,82.1Z" fill="#d3e7c2" stroke="#bcd6a6" stroke-width="1"/>
<path d="M96,206 Q170,190 252,118 L350,380Z" fill="#f5eee2" stroke="#e2d3bd" stroke-width="1.5" stroke-linejoin="round"/>
<path d="M170,196 L350,380 M222,150 L350,380" fill="none" stroke="#ebdfcc" stroke-width="1.2"/>
<path d="M292,318 Q312,300 328,300" fill="none" stroke="#eab3c6" stroke-width="6"/>
<path d="M310,306 q-34,6 -40,30 M310,306 q22,16 18,44" fill="none" stroke="#eab3c6" stroke-width="3.5" stroke-linecap="round"/>
<circle cx="168" cy="150" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="159" cy="165.6" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="141" cy="165.6" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="132" cy="150" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="141" cy="134.4" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="159" cy="134.4" r="16.8" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="150" cy="150" r="12" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="112.9" cy="113.9" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="103" cy="123.2" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="90.1" cy="119.2" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="87.1" cy="106.1" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="97" cy="96.8" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="109.9" cy="100.8" r="12.6" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="100" cy="110" r="9" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="216.9" cy="116.1" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="204" cy="122.4" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="192.1" cy="114.3" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="193.1" cy="99.9" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="206" cy="93.6" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="217.9" cy="101.7" r="13.4" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="205" cy="108" r="9.6" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="99.9" cy="199.8" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="87.5" cy="201.8" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="79.6" cy="192" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="84.1" cy="180.2" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="96.5" cy="178.2" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="104.4" cy="188" r="11.8" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="92" cy="190" r="8.4" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="203.7" cy="214.2" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="188.6" cy="212.1" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="182.8" cy="197.9" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="192.3" cy="185.8" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="207.4" cy="187.9" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="213.2" cy="202.1" r="14.3" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="198" cy="200" r="10.2" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="151" cy="89.7" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="140.4" cy="84.7" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="139.4" cy="73.1" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="149" cy="66.3" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="159.6" cy="71.3" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="160.6" cy="82.9" r="10.9" fill="#fbe3c8" stroke="#efc9a1" stroke-width="1"/>
<circle cx="150" cy="78" r="7.8" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="52.9" cy="154.7" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="45.6" cy="148.1" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="47.6" cy="138.4" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="57.1" cy="135.3" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="64.4" cy="141.9" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="62.4" cy="151.6" r="9.2" fill="#e9d7f2" stroke="#d4bbe4" stroke-width="1"/>
<circle cx="55" cy="145" r="6.6" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="244.8" cy="169.4" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="239.2" cy="160.2" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="244.4" cy="150.7" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="255.2" cy="150.6" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="260.8" cy="159.8" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="255.6" cy="169.3" r="10.1" fill="#f8dad3" stroke="#ebbdb2" stroke-width="1"/>
<circle cx="250" cy="160" r="7.2" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<circle cx="122.2" cy="237.5" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="119.6" cy="227" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="127.4" cy="219.5" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="137.8" cy="222.5" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="140.4" cy="233" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="132.6" cy="240.5" r="10.1" fill="#f7d3df" stroke="#ecb6c9" stroke-width="1"/>
<circle cx="130" cy="230" r="7.2" fill="#f4e2a8" stroke="#e6cf86" stroke-width="1"/>
<ellipse cx="382.7" cy="746.4" rx="7" ry="4" fill="#e9d7f2" transform="rotate(3 382.7 746.4)"/>
<ellipse cx="572.9" cy="691.3" rx="7" ry="4" fill="#f7d3df" transform="rotate(116 572.9 691.3)"/>
<ellipse cx="554.9" cy="631.7" rx="7" ry="4" fill="#fbe3c8" transform="rotate(5 554.9 631.7)"/>
<ellipse cx="583.3" cy="726.1" rx="7" ry="4" fill="#e9d7f2" transform="rotate(94 583.3 726.1)"/>
<ellipse cx="386.9" cy="626.4" rx="7" ry="4" fill="#fbe3c8" transform="rotate(102 386.9 626.4)"/>
<ellipse cx="506.8" cy="691.6" rx="7" ry="4" fill="#fbe3c8" transform="rotate(174 506.8 691.6)"/>
<ellipse cx="517.6" cy="742.5" rx="7" ry="4" fill="#f7d3df" transform="rotate(81 517.6 742.5)"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBouquetDigests = {
    "75f85155043096fe13f127f7dcb7e0e545403211e16af96091b7485c9c5dbf75",
};

constexpr std::string_view kBoxesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 30 480" preserveAspectRatio="none" width="40" height="640">
<rect x="4" y="4" width="22" height="22" fill="#c9dcef" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="34" width="22" height="22" fill="#d8e8c8" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="64" width="22" height="22" fill="#f1dcc0" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="94" width="22" height="22" fill="#e4d4ec" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="124" width="22" height="22" fill="#c9dcef" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="154" width="22" height="22" fill="#d8e8c8" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="184" width="22" height="22" fill="#f1dcc0" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="214" width="22" height="22" fill="#e4d4ec" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="244" width="22" height="22" fill="#c9dcef" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="274" width="22" height="22" fill="#d8e8c8" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="304" width="22" height="22" fill="#f1dcc0" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="334" width="22" height="22" fill="#e4d4ec" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="364" width="22" height="22" fill="#c9dcef" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="394" width="22" height="22" fill="#d8e8c8" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="424" width="22" height="22" fill="#f1dcc0" stroke="#a9bfd4" stroke-width="1"/>
<rect x="4" y="454" width="22" height="22" fill="#e4d4ec" stroke="#a9bfd4" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBoxesDigests = {
    "4daaeaa0dab864922efe4d88c017d5591857703711fcafc880c42d6f18b69554",
};

constexpr std::string_view kBoxesShadowArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 30 457" preserveAspectRatio="none" width="40" height="609">
<rect x="7" y="7" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="4" width="20" height="20" fill="#cfe0f1" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="37" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="34" width="20" height="20" fill="#dcebcf" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="67" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="64" width="20" height="20" fill="#f3e1c9" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="97" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="94" width="20" height="20" fill="#e7dbef" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="127" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="124" width="20" height="20" fill="#cfe0f1" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="157" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="154" width="20" height="20" fill="#dcebcf" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="187" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="184" width="20" height="20" fill="#f3e1c9" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="217" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="214" width="20" height="20" fill="#e7dbef" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="247" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="244" width="20" height="20" fill="#cfe0f1" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="277" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="274" width="20" height="20" fill="#dcebcf" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="307" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="304" width="20" height="20" fill="#f3e1c9" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="337" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="334" width="20" height="20" fill="#e7dbef" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="367" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="364" width="20" height="20" fill="#cfe0f1" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="397" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="394" width="20" height="20" fill="#dcebcf" stroke="#b4c6d8" stroke-width="0.8"/>
<rect x="7" y="427" width="20" height="20" fill="#d6d6d6"/>
<rect x="4" y="424" width="20" height="20" fill="#f3e1c9" stroke="#b4c6d8" stroke-width="0.8"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBoxesShadowDigests = {
    "9ac296583b9a73378e5f88ea9d1a21666b0a738c54ec74847b7b9e1ef89df31f",
};

constexpr std::string_view kBubblesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 36 425" preserveAspectRatio="none" width="48" height="567">
<circle cx="18.2" cy="11.5" r="12.8" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="18.6" cy="19.5" r="8.5" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="13" cy="34.8" r="7.6" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="20.5" cy="64.9" r="13.3" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="23.2" cy="65" r="11.2" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="24.2" cy="82.7" r="9.6" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="10.9" cy="110.6" r="9.1" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="20.9" cy="125.9" r="9" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="12.6" cy="138.9" r="10" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21.5" cy="149.3" r="10.5" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="20.9" cy="168.1" r="6.4" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="25.7" cy="187" r="9.6" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="23.1" cy="203.9" r="10.2" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21" cy="216.2" r="14" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="14.9" cy="230.3" r="5.3" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="23.6" cy="253.7" r="11.5" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="22.2" cy="263.2" r="9" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="23.3" cy="282" r="8.1" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21.1" cy="294.3" r="11.9" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.2" cy="314.7" r="9.7" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="12.5" cy="326" r="11.5" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.3" cy="342.1" r="7.9" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="26.3" cy="358.7" r="9.7" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="15.5" cy="378.7" r="14.5" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="20.8" cy="398.2" r="7.9" fill="#f6d0dc" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="24.5" cy="413.4" r="10.9" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBubblesDigests = {
    "f78bfc47867c97438312e5ca849dbf529aca1eb04b20743abe6fb46d598728e3",
};

constexpr std::string_view kBubblesMarginMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 55 288" preserveAspectRatio="none" width="73.3" height="384">
<circle cx="32.5" cy="10.4" r="14" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="31.3" cy="17.4" r="13.4" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="29.6" cy="38.8" r="12.8" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="24.7" cy="43.5" r="12.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="21.8" cy="58.8" r="11.7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.7" cy="76.7" r="11.1" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="13.7" cy="90.2" r="10.5" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.2" cy="105.5" r="9.9" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="12.8" cy="115.6" r="9.4" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="37.4" cy="132.5" r="8.8" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="14.5" cy="152" r="8.2" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="18.3" cy="168.8" r="7.6" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="16" cy="182.7" r="7.1" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="40.1" cy="187.8" r="6.5" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="35.9" cy="204.8" r="5.9" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="25.2" cy="222.9" r="5.3" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="17.2" cy="241" r="4.7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="23.1" cy="246.6" r="4.2" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="51.2" cy="267.1" r="3.6" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="8.7" cy="277.6" r="3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBubblesMarginMarginDigests = {
    "5b2de51bf1517e8307ca6b89f5e8af071ca41f2e67f4dd096b9494eb1bc9fa54",
};

constexpr std::string_view kBubblesMarginTopArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 432 70" preserveAspectRatio="none" width="576" height="93.3">
<circle cx="4" cy="20.9" r="14" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="16.9" cy="40.8" r="13.7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="29.8" cy="49.9" r="13.3" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="42.6" cy="48.5" r="13" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="55.5" cy="35.2" r="12.7" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="68.4" cy="48.1" r="12.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="81.3" cy="29.1" r="12" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="94.2" cy="14.9" r="11.7" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="107" cy="55" r="11.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="119.9" cy="32" r="11" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="132.8" cy="40.6" r="10.7" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="145.7" cy="57.5" r="10.3" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="158.5" cy="44.7" r="10" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="171.4" cy="10.8" r="9.7" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="184.3" cy="15.7" r="9.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="197.2" cy="32.6" r="9" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="210.1" cy="29.8" r="8.7" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="222.9" cy="18.3" r="8.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="235.8" cy="33.4" r="8" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="248.7" cy="11.7" r="7.7" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="261.6" cy="18.9" r="7.3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="274.5" cy="13.9" r="7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="287.3" cy="38.3" r="6.7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="300.2" cy="17.9" r="6.3" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="313.1" cy="57.5" r="6" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="326" cy="22.8" r="5.7" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="338.8" cy="35.1" r="5.3" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="351.7" cy="64.7" r="5" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="364.6" cy="20.8" r="4.7" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="377.5" cy="14.1" r="4.3" fill="#fbe8bd" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="390.4" cy="4.2" r="4" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="403.2" cy="38.2" r="3.7" fill="#d8efcf" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="416.1" cy="39.5" r="3.3" fill="#e4d6f2" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
<circle cx="429" cy="38.6" r="3" fill="#cfe4f6" fill-opacity="0.8" stroke="#ffffff" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBubblesMarginTopDigests = {
    "14cbc2f858603e5b53556733057fa3513204caa19886e26d7fb1ccfc6865fae5",
};

constexpr std::string_view kBuildingsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><linearGradient id="kdusk" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffffff" stop-opacity="0"/><stop offset="1" stop-color="#e3ebf4"/></linearGradient><pattern id="kpanes" width="12" height="16" patternUnits="userSpaceOnUse"><rect x="3" y="4" width="6" height="8" fill="#f1f4f8"/></pattern></defs>
<rect x="0" y="520" width="612" height="272" fill="url(#kdusk)"/>
<rect x="-10" y="690.9" width="82.2" height="101.1" fill="#dde3ea"/>
<rect x="-6" y="698.9" width="74.2" height="87.1" fill="url(#kpanes)"/>
<rect x="74.4" y="684.4" width="83.9" height="107.6" fill="#d5dde7"/>
<rect x="78.4" y="692.4" width="75.9" height="93.6" fill="url(#kpanes)"/>
<rect x="161.3" y="660.2" width="68.7" height="131.8" fill="#dde3ea"/>
<rect x="165.3" y="668.2" width="60.7" height="117.8" fill="url(#kpanes)"/>
<rect x="239" y="568.1" width="50.2" height="223.9" fill="#cbd5e1"/>
<rect x="243" y="576.1" width="42.2" height="209.9" fill="url(#kpanes)"/>
<rect x="262.6" y="542.1" width="3" height="26" fill="#cbd5e1"/>
<rect x="293.8" y="572.2" width="66.5" height="219.8" fill="#dde3ea"/>
<rect x="297.8" y="580.2" width="58.5" height="205.8" fill="url(#kpanes)"/>
<rect x="325.5" y="546.2" width="3" height="26" fill="#dde3ea"/>
<rect x="367.7" y="605.8" width="80.6" height="186.2" fill="#cbd5e1"/>
<rect x="371.7" y="613.8" width="72.6" height="172.2" fill="url(#kpanes)"/>
<rect x="406.5" y="579.8" width="3" height="26" fill="#cbd5e1"/>
<rect x="450.8" y="623.6" width="78.8" height="168.4" fill="#cbd5e1"/>
<rect x="454.8" y="631.6" width="70.8" height="154.4" fill="url(#kpanes)"/>
<rect x="534" y="584.5" width="48.4" height="207.5" fill="#d5dde7"/>
<rect x="538" y="592.5" width="40.4" height="193.5" fill="url(#kpanes)"/>
<rect x="556.7" y="558.5" width="3" height="26" fill="#d5dde7"/>
<rect x="589" y="595.9" width="81.3" height="196.1" fill="#cbd5e1"/>
<rect x="593" y="603.9" width="73.3" height="182.1" fill="url(#kpanes)"/>
<rect x="628.2" y="569.9" width="3" height="26" fill="#cbd5e1"/>
<rect x="0" y="786" width="612" height="6" fill="#bcc8d6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kBuildingsDigests = {
    "3e7555566bf99292f830ece2018bfcea52c45cdc2f1a697619c923db9ec7f4c5",
};

constexpr std::string_view kChainTitleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 534 96" preserveAspectRatio="none" width="712" height="128">
<rect x="0" y="74" width="534" height="2" fill="#d4d9de"/>
<rect x="6" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="41" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="64" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="99" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="122" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="157" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="180" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="215" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="238" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="273" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="296" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="331" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="354" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="389" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="412" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="447" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
<rect x="470" y="34" width="40" height="18" fill="none" rx="9" stroke="#b8c0c9" stroke-width="4"/>
<rect x="505" y="39" width="30" height="8" fill="none" rx="4" stroke="#a4aeb9" stroke-width="4"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kChainTitleDigests = {
    "08a3507b901e70ee8a29dd3e483346d3cc7d9ee89114c43e3ca2b9fd90737f04",
};

constexpr std::string_view kCirclesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 69 550" preserveAspectRatio="none" width="92" height="733">
<circle cx="34" cy="26" r="22" fill="#f3c9c9" fill-opacity="0.5"/>
<circle cx="34" cy="26" r="15" fill="none" stroke="#f3c9c9" stroke-width="3"/>
<circle cx="34" cy="26" r="6" fill="#f3c9c9"/>
<circle cx="34" cy="76" r="22" fill="#c9dff3" fill-opacity="0.5"/>
<circle cx="34" cy="76" r="15" fill="none" stroke="#c9dff3" stroke-width="3"/>
<circle cx="34" cy="76" r="6" fill="#c9dff3"/>
<circle cx="34" cy="126" r="22" fill="#cfeccd" fill-opacity="0.5"/>
<circle cx="34" cy="126" r="15" fill="none" stroke="#cfeccd" stroke-width="3"/>
<circle cx="34" cy="126" r="6" fill="#cfeccd"/>
<circle cx="34" cy="176" r="22" fill="#f6e2b6" fill-opacity="0.5"/>
<circle cx="34" cy="176" r="15" fill="none" stroke="#f6e2b6" stroke-width="3"/>
<circle cx="34" cy="176" r="6" fill="#f6e2b6"/>
<circle cx="34" cy="226" r="22" fill="#dccdf0" fill-opacity="0.5"/>
<circle cx="34" cy="226" r="15" fill="none" stroke="#dccdf0" stroke-width="3"/>
<circle cx="34" cy="226" r="6" fill="#dccdf0"/>
<circle cx="34" cy="276" r="22" fill="#f3c9c9" fill-opacity="0.5"/>
<circle cx="34" cy="276" r="15" fill="none" stroke="#f3c9c9" stroke-width="3"/>
<circle cx="34" cy="276" r="6" fill="#f3c9c9"/>
<circle cx="34" cy="326" r="22" fill="#c9dff3" fill-opacity="0.5"/>
<circle cx="34" cy="326" r="15" fill="none" stroke="#c9dff3" stroke-width="3"/>
<circle cx="34" cy="326" r="6" fill="#c9dff3"/>
<circle cx="34" cy="376" r="22" fill="#cfeccd" fill-opacity="0.5"/>
<circle cx="34" cy="376" r="15" fill="none" stroke="#cfeccd" stroke-width="3"/>
<circle cx="34" cy="376" r="6" fill="#cfeccd"/>
<circle cx="34" cy="426" r="22" fill="#f6e2b6" fill-opacity="0.5"/>
<circle cx="34" cy="426" r="15" fill="none" stroke="#f6e2b6" stroke-width="3"/>
<circle cx="34" cy="426" r="6" fill="#f6e2b6"/>
<circle cx="34" cy="476" r="22" fill="#dccdf0" fill-opacity="0.5"/>
<circle cx="34" cy="476" r="15" fill="none" stroke="#dccdf0" stroke-width="3"/>
<circle cx="34" cy="476" r="6" fill="#dccdf0"/>
<circle cx="34" cy="526" r="22" fill="#f3c9c9" fill-opacity="0.5"/>
<circle cx="34" cy="526" r="15" fill="none" stroke="#f3c9c9" stroke-width="3"/>
<circle cx="34" cy="526" r="6" fill="#f3c9c9"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kCirclesDigests = {
    "059e3df45ee4811f230ac4ce4be49f802fef5790485a925b680ecc14f3bac451",
};

constexpr std::string_view kClockArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="8" y="8" width="596" height="776" fill="none" stroke="#d9dde4" stroke-width="3" rx="6"/>
<circle cx="520" cy="100" r="76" fill="#f3f5f8" stroke="#c7ced8" stroke-width="6"/>
<path d="M520,38L520,27M527.2,31.4L527.6,27.4M534.3,32.5L535.2,28.6M541.3,34.4L542.6,30.6M548.1,37L549.7,33.3M551,46.3L556.5,36.8M560.6,44.2L562.9,40.9M566.2,48.7L568.8,45.8M571.3,53.8L574.2,51.2M575.8,59.4L579.1,57.1M573.7,69L583.2,63.5M583,71.9L586.7,70.3M585.6,78.7L589.4,77.4M587.5,85.7L591.4,84.8M588.6,92.8L592.6,92.4M582,100L593,100M588.6,107.2L592.6,107.6M587.5,114.3L591.4,115.2M585.6,121.3L589.4,122.6M583,128.1L586.7,129.7M573.7,131L583.2,136.5M575.8,140.6L579.1,142.9M571.3,146.2L574.2,148.8M566.2,151.3L568.8,154.2M560.6,155.8L562.9,159.1M551,153.7L556.5,163.2M548.1,163L549.7,166.7M541.3,165.6L542.6,169.4M534.3,167.5L535.2,171.4M527.2,168.6L527.6,172.6M520,162L520,173M512.8,168.6L512.4,172.6M505.7,167.5L504.8,171.4M498.7,165.6L497.4,169.4M491.9,163L490.3,166.7M489,153.7L483.5,163.2M479.4,155.8L477.1,159.1M473.8,151.3L471.2,154.2M468.7,146.2L465.8,148.8M464.2,140.6L460.9,142.9M466.3,131L456.8,136.5M457,128.1L453.3,129.7M454.4,121.3L450.6,122.6M452.5,114.3L448.6,115.2M451.4,107.2L447.4,107.6M458,100L447,100M451.4,92.8L447.4,92.4M452.5,85.7L448.6,84.8M454.4,78.7L450.6,77.4M457,71.9L453.3,70.3M466.3,69L456.8,63.5M464.2,59.4L460.9,57.1M468.7,53.8L465.8,51.2M473.8,48.7L471.2,45.8M479.4,44.2L477.1,40.9M489,46.3L483.5,36.8M491.9,37L490.3,33.3M498.7,34.4L497.4,30.6M505.7,32.5L504.8,28.6M512.8,31.4L512.4,27.4" fill="none" stroke="#bfc7d2" stroke-width="2"/>
<line x1="520" y1="100" x2="490" y2="72" stroke="#aab4c1" stroke-width="6" stroke-linecap="round"/>
<line x1="520" y1="100" x2="540" y2="42" stroke="#b8c1cc" stroke-width="4" stroke-linecap="round"/>
<circle cx="520" cy="100" r="6" fill="#aab4c1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kClockDigests = {
    "7eebae4acd5201740fef1264c61d2047c0430c92cf8774ee78744c22bfd874ea",
};

constexpr std::string_view kColumnsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="10" y="20" width="46" height="14" fill="#e6e1d6"/>
<rect x="6" y="8" width="54" height="12" fill="#ddd6c8" rx="3"/>
<rect x="14" y="34" width="38" height="718" fill="#eeeae2"/>
<rect x="6" y="752" width="54" height="14" fill="#ddd6c8"/>
<rect x="2" y="766" width="62" height="16" fill="#e6e1d6"/>
<path d="M20,40V746M26.5,40V746M33,40V746M39.5,40V746M46,40V746" fill="none" stroke="#dcd5c6" stroke-width="2"/>
<rect x="556" y="20" width="46" height="14" fill="#e6e1d6"/>
<rect x="552" y="8" width="54" height="12" fill="#ddd6c8" rx="3"/>
<rect x="560" y="34" width="38" height="718" fill="#eeeae2"/>
<rect x="552" y="752" width="54" height="14" fill="#ddd6c8"/>
<rect x="548" y="766" width="62" height="16" fill="#e6e1d6"/>
<path d="M566,40V746M572.5,40V746M579,40V746M585.5,40V746M592,40V746" fill="none" stroke="#dcd5c6" stroke-width="2"/>
<rect x="0" y="0" width="612" height="6" fill="#e6e1d6"/>
<rect x="0" y="784" width="612" height="8" fill="#e6e1d6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kColumnsDigests = {
    "2bd3063842bc6119dd11b8e12b2469678149724e95c4b277526c15c6d2706a11",
};

constexpr std::string_view kComputerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 462 618" preserveAspectRatio="none" width="616.9" height="824">
<rect x="6" y="6" width="450" height="538" fill="#e9edf2" rx="16" stroke="#c6ced8" stroke-width="3"/>
<rect x="24" y="24" width="414" height="502" fill="#ffffff" stroke="#d5dce4" stroke-width="1.5"/>
<circle cx="231" cy="530" r="5" fill="#c6ced8"/>
<path d="M191,544 L271,544 L291,588 L171,588Z" fill="#dde3ea"/>
<rect x="121" y="588" width="220" height="14" fill="#d3dae3" rx="5"/>
<rect x="24" y="24" width="414" height="18" fill="#dfe7f0"/>
<circle cx="36" cy="33" r="4" fill="#f0c2c2"/>
<circle cx="49" cy="33" r="4" fill="#f2dfaa"/>
<circle cx="62" cy="33" r="4" fill="#c5e3bf"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kComputerDigests = {
    "f3bb1ab95eff4b795cc2cf06f87926cce80035e1389ef2653c31b0e1a4c5b153",
};

constexpr std::string_view kCyanTitleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 717 102" preserveAspectRatio="none" width="956" height="136.4">
<defs><linearGradient id="kcyan" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#bfeaf0"/><stop offset="0.7" stop-color="#e2f6f8"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>
<rect x="0" y="8" width="717" height="70" fill="url(#kcyan)"/>
<rect x="0" y="82" width="717" height="4" fill="#9fdde6"/>
<rect x="0" y="90" width="480" height="1.5" fill="#c6edf2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kCyanTitleDigests = {
    "c9bd8a8d620e5961e33f43b6b39003d666a46fe68276c7be788c0813ceeecaf1",
};

constexpr std::string_view kDayPlannerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 482 487" preserveAspectRatio="none" width="643.3" height="649.6">
<rect x="28" y="4" width="450" height="479" fill="#fbfaf6" stroke="#ddd7c9" stroke-width="1.5" rx="4"/>
<rect x="28" y="4" width="450" height="40" fill="#e8eef6" rx="4"/>
<rect x="28" y="40" width="450" height="4" fill="#c9d6e6"/>
<path d="M70,70H468M70,96H468M70,122H468M70,148H468M70,174H468M70,200H468M70,226H468M70,252H468M70,278H468M70,304H468M70,330H468M70,356H468M70,382H468M70,408H468M70,434H468M70,460H468" fill="none" stroke="#e4e0d6" stroke-width="1"/>
<line x1="66" y1="44" x2="66" y2="481" stroke="#efc9c9" stroke-width="1.5"/>
<rect x="40" y="63" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="89" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="115" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="141" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="167" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="193" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="219" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="245" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="271" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="297" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="323" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="349" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="375" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="401" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="427" width="18" height="2.5" fill="#d9d3c4"/>
<rect x="40" y="453" width="18" height="2.5" fill="#d9d3c4"/>
<circle cx="16" cy="60" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,60 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="122" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,122 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="184" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,184 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="246" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,246 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="308" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,308 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="370" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,370 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
<circle cx="16" cy="432" r="8" fill="#ffffff" stroke="#cfc9bb" stroke-width="2"/>
<path d="M8,432 H36" fill="none" stroke="#c3ccd6" stroke-width="3" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kDayPlannerDigests = {
    "b3fa90ce0b54fa03fee9d0183ca987059ea0ac1288cf74b237628b725880a23d",
};

constexpr std::string_view kFireworksArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 99 288" preserveAspectRatio="none" width="131.7" height="384">
<path d="M60.8,46L86,46M59.7,50.7L82.4,61.6M56.7,54.4L72.4,74.1M52.4,56.5L58,81.1M47.6,56.5L42,81.1M43.3,54.4L27.6,74.1M40.3,50.7L17.6,61.6M39.2,46L14,46M40.3,41.3L17.6,30.4M43.3,37.6L27.6,17.9M47.6,35.5L42,10.9M52.4,35.5L58,10.9M56.7,37.6L72.4,17.9M59.7,41.3L82.4,30.4" fill="none" stroke="#f6c9d6" stroke-width="2.5" stroke-linecap="round"/>
<circle cx="88.6" cy="54.9" r="1.8" fill="#f6c9d6"/>
<circle cx="80.9" cy="70.8" r="1.8" fill="#f6c9d6"/>
<circle cx="67.1" cy="81.7" r="1.8" fill="#f6c9d6"/>
<circle cx="49.9" cy="85.6" r="1.8" fill="#f6c9d6"/>
<circle cx="32.7" cy="81.6" r="1.8" fill="#f6c9d6"/>
<circle cx="19" cy="70.6" r="1.8" fill="#f6c9d6"/>
<circle cx="11.4" cy="54.7" r="1.8" fill="#f6c9d6"/>
<circle cx="11.4" cy="37.1" r="1.8" fill="#f6c9d6"/>
<circle cx="19.1" cy="21.2" r="1.8" fill="#f6c9d6"/>
<circle cx="32.9" cy="10.3" r="1.8" fill="#f6c9d6"/>
<circle cx="50.1" cy="6.4" r="1.8" fill="#f6c9d6"/>
<circle cx="67.3" cy="10.4" r="1.8" fill="#f6c9d6"/>
<circle cx="81" cy="21.4" r="1.8" fill="#f6c9d6"/>
<circle cx="88.6" cy="37.3" r="1.8" fill="#f6c9d6"/>
<circle cx="50" cy="46" r="3" fill="#f6c9d6"/>
<path d="M41.8,140L60,140M41,143.4L57.4,151.3M38.9,146.1L50.2,160.3M35.7,147.6L39.8,165.3M32.3,147.6L28.2,165.3M29.1,146.1L17.8,160.3M27,143.4L10.6,151.3M26.2,140L8,140M27,136.6L10.6,128.7M29.1,133.9L17.8,119.7M32.3,132.4L28.2,114.7M35.7,132.4L39.8,114.7M38.9,133.9L50.2,119.7M41,136.6L57.4,128.7" fill="none" stroke="#c9dcf6" stroke-width="2.5" stroke-linecap="round"/>
<circle cx="61.9" cy="146.4" r="1.8" fill="#c9dcf6"/>
<circle cx="56.3" cy="157.9" r="1.8" fill="#c9dcf6"/>
<circle cx="46.3" cy="165.8" r="1.8" fill="#c9dcf6"/>
<circle cx="33.9" cy="168.6" r="1.8" fill="#c9dcf6"/>
<circle cx="21.5" cy="165.7" r="1.8" fill="#c9dcf6"/>
<circle cx="11.6" cy="157.8" r="1.8" fill="#c9dcf6"/>
<circle cx="6.1" cy="146.3" r="1.8" fill="#c9dcf6"/>
<circle cx="6.1" cy="133.6" r="1.8" fill="#c9dcf6"/>
<circle cx="11.7" cy="122.1" r="1.8" fill="#c9dcf6"/>
<circle cx="21.7" cy="114.2" r="1.8" fill="#c9dcf6"/>
<circle cx="34.1" cy="111.4" r="1.8" fill="#c9dcf6"/>
<circle cx="46.5" cy="114.3" r="1.8" fill="#c9dcf6"/>
<circle cx="56.4" cy="122.2" r="1.8" fill="#c9dcf6"/>
<circle cx="61.9" cy="133.7" r="1.8" fill="#c9dcf6"/>
<circle cx="34" cy="140" r="3" fill="#c9dcf6"/>
<path d="M73,212L94,212M72.1,215.9L91,225M69.6,219L82.7,235.5M66,220.8L70.7,241.2M62,220.8L57.3,241.2M58.4,219L45.3,235.5M55.9,215.9L37,225M55,212L34,212M55.9,208.1L37,199M58.4,205L45.3,188.5M62,203.2L57.3,182.8M66,203.2L70.7,182.8M69.6,205L82.7,188.5M72.1,208.1L91,199" fill="none" stroke="#f6e2b0" stroke-width="2.5" stroke-linecap="round"/>
<circle cx="96.2" cy="219.4" r="1.8" fill="#f6e2b0"/>
<circle cx="89.7" cy="232.6" r="1.8" fill="#f6e2b0"/>
<circle cx="78.2" cy="241.8" r="1.8" fill="#f6e2b0"/>
<circle cx="63.9" cy="245" r="1.8" fill="#f6e2b0"/>
<circle cx="49.6" cy="241.7" r="1.8" fill="#f6e2b0"/>
<circle cx="38.1" cy="232.5" r="1.8" fill="#f6e2b0"/>
<circle cx="31.8" cy="219.3" r="1.8" fill="#f6e2b0"/>
<circle cx="31.8" cy="204.6" r="1.8" fill="#f6e2b0"/>
<circle cx="38.3" cy="191.4" r="1.8" fill="#f6e2b0"/>
<circle cx="49.8" cy="182.2" r="1.8" fill="#f6e2b0"/>
<circle cx="64.1" cy="179" r="1.8" fill="#f6e2b0"/>
<circle cx="78.4" cy="182.3" r="1.8" fill="#f6e2b0"/>
<circle cx="89.9" cy="191.5" r="1.8" fill="#f6e2b0"/>
<circle cx="96.2" cy="204.7" r="1.8" fill="#f6e2b0"/>
<circle cx="64" cy="212" r="3" fill="#f6e2b0"/>
<path d="M34.8,268L46,268M34.3,270.1L44.4,274.9M33,271.8L40,280.5M31.1,272.7L33.6,283.6M28.9,272.7L26.4,283.6M27,271.8L20,280.5M25.7,270.1L15.6,274.9M25.2,268L14,268M25.7,265.9L15.6,261.1M27,264.2L20,255.5M28.9,263.3L26.4,252.4M31.1,263.3L33.6,252.4M33,264.2L40,255.5M34.3,265.9L44.4,261.1" fill="none" stroke="#d3ecc9" stroke-width="2.5" stroke-linecap="round"/>
<circle cx="47.1" cy="272" r="1.8" fill="#d3ecc9"/>
<circle cx="43.7" cy="279" r="1.8" fill="#d3ecc9"/>
<circle cx="37.6" cy="283.9" r="1.8" fill="#d3ecc9"/>
<circle cx="30" cy="285.6" r="1.8" fill="#d3ecc9"/>
<circle cx="22.3" cy="283.8" r="1.8" fill="#d3ecc9"/>
<circle cx="16.2" cy="278.9" r="1.8" fill="#d3ecc9"/>
<circle cx="12.8" cy="271.9" r="1.8" fill="#d3ecc9"/>
<circle cx="12.9" cy="264" r="1.8" fill="#d3ecc9"/>
<circle cx="16.3" cy="257" r="1.8" fill="#d3ecc9"/>
<circle cx="22.4" cy="252.1" r="1.8" fill="#d3ecc9"/>
<circle cx="30" cy="250.4" r="1.8" fill="#d3ecc9"/>
<circle cx="37.7" cy="252.2" r="1.8" fill="#d3ecc9"/>
<circle cx="43.8" cy="257.1" r="1.8" fill="#d3ecc9"/>
<circle cx="47.2" cy="264.1" r="1.8" fill="#d3ecc9"/>
<circle cx="30" cy="268" r="3" fill="#d3ecc9"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kFireworksDigests = {
    "0da01a02fe11c1d219fef7e52374580ef3ca82ce25ece404abb88f8d581d4244",
};

constexpr std::string_view kFlatSquaresArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 30 493" preserveAspectRatio="none" width="40" height="657">
<rect x="5" y="3" width="20" height="20" fill="#b9d7ea"/>
<rect x="5" y="29" width="20" height="20" fill="#cbe6c0"/>
<rect x="5" y="55" width="20" height="20" fill="#f4dcae"/>
<rect x="5" y="81" width="20" height="20" fill="#f0c6c6"/>
<rect x="5" y="107" width="20" height="20" fill="#d6c9ea"/>
<rect x="5" y="133" width="20" height="20" fill="#b9d7ea"/>
<rect x="5" y="159" width="20" height="20" fill="#cbe6c0"/>
<rect x="5" y="185" width="20" height="20" fill="#f4dcae"/>
<rect x="5" y="211" width="20" height="20" fill="#f0c6c6"/>
<rect x="5" y="237" width="20" height="20" fill="#d6c9ea"/>
<rect x="5" y="263" width="20" height="20" fill="#b9d7ea"/>
<rect x="5" y="289" width="20" height="20" fill="#cbe6c0"/>
<rect x="5" y="315" width="20" height="20" fill="#f4dcae"/>
<rect x="5" y="341" width="20" height="20" fill="#f0c6c6"/>
<rect x="5" y="367" width="20" height="20" fill="#d6c9ea"/>
<rect x="5" y="393" width="20" height="20" fill="#b9d7ea"/>
<rect x="5" y="419" width="20" height="20" fill="#cbe6c0"/>
<rect x="5" y="445" width="20" height="20" fill="#f4dcae"/>
<rect x="5" y="471" width="20" height="20" fill="#f0c6c6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kFlatSquaresDigests = {
    "c662649ae5b1c8f8ed144716aeb73f18508ea9fbadfa1e39fcd74734d10246ea",
};

constexpr std::string_view kFlowersAndHeartsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 89 690" preserveAspectRatio="none" width="118.4" height="920">
<path d="M44,0 C46.3,7.7 55.2,30.7 58.1,46 C61,61.3 62.6,76.7 61.5,92 C60.5,107.3 55.9,122.7 51.7,138 C47.4,153.3 40.2,168.7 36,184 C31.8,199.3 27.4,214.7 26.4,230 C25.4,245.3 27.1,260.7 30.1,276 C33.1,291.3 39.6,306.7 44.3,322 C49,337.3 55.4,352.7 58.3,368 C61.1,383.3 62.6,398.7 61.5,414 C60.3,429.3 55.7,444.7 51.4,460 C47.1,475.3 39.9,490.7 35.8,506 C31.6,521.3 27.3,536.7 26.3,552 C25.4,567.3 27.2,582.7 30.3,598 C33.3,613.3 39.9,628.7 44.6,644 C49.3,659.3 56.2,682.3 58.5,690" fill="none" stroke="#c3dcb0" stroke-width="2.5"/>
<circle cx="59.8" cy="23" r="6.5" fill="#f7d2de"/>
<circle cx="54.3" cy="30.6" r="6.5" fill="#f7d2de"/>
<circle cx="45.4" cy="27.7" r="6.5" fill="#f7d2de"/>
<circle cx="45.4" cy="18.3" r="6.5" fill="#f7d2de"/>
<circle cx="54.3" cy="15.4" r="6.5" fill="#f7d2de"/>
<circle cx="51.8" cy="23" r="4.5" fill="#f5dfa0"/>
<path d="M44,0 C50.4,3.6 56.4,-0.9 59,-5.5 C54.1,-7.3 46.6,-6.9 44,0Z" fill="#cfe5bd"/>
<path d="M61.6,77.4 C59.6,75 51.6,70 51.6,65 C51.6,59 59.2,58 61.6,63 C64,58 71.6,59 71.6,65 C71.6,70 63.6,75 61.6,77.4Z" fill="#f4bccb"/>
<path d="M58.1,46 C55.5,39.1 48,38.7 43.1,40.5 C45.7,45.1 51.7,49.6 58.1,46Z" fill="#cfe5bd"/>
<circle cx="66" cy="115" r="6.5" fill="#f7d2de"/>
<circle cx="60.5" cy="122.6" r="6.5" fill="#f7d2de"/>
<circle cx="51.5" cy="119.7" r="6.5" fill="#f7d2de"/>
<circle cx="51.5" cy="110.3" r="6.5" fill="#f7d2de"/>
<circle cx="60.5" cy="107.4" r="6.5" fill="#f7d2de"/>
<circle cx="58" cy="115" r="4.5" fill="#f5dfa0"/>
<path d="M61.5,92 C68,95.6 74,91.1 76.6,86.5 C71.7,84.7 64.1,85.1 61.5,92Z" fill="#cfe5bd"/>
<path d="M43.8,169.4 C41.8,167 33.8,162 33.8,157 C33.8,151 41.4,150 43.8,155 C46.2,150 53.8,151 53.8,157 C53.8,162 45.8,167 43.8,169.4Z" fill="#f4bccb"/>
<path d="M51.7,138 C49.1,131.1 41.6,130.7 36.7,132.5 C39.3,137.1 45.3,141.6 51.7,138Z" fill="#cfe5bd"/>
<circle cx="37.8" cy="207" r="6.5" fill="#f7d2de"/>
<circle cx="32.3" cy="214.6" r="6.5" fill="#f7d2de"/>
<circle cx="23.3" cy="211.7" r="6.5" fill="#f7d2de"/>
<circle cx="23.3" cy="202.3" r="6.5" fill="#f7d2de"/>
<circle cx="32.3" cy="199.4" r="6.5" fill="#f7d2de"/>
<circle cx="29.8" cy="207" r="4.5" fill="#f5dfa0"/>
<path d="M36,184 C42.5,187.6 48.5,183.1 51.1,178.5 C46.2,176.7 38.6,177.1 36,184Z" fill="#cfe5bd"/>
<path d="M26.5,261.4 C24.5,259 16.5,254 16.5,249 C16.5,243 24.1,242 26.5,247 C28.9,242 36.5,243 36.5,249 C36.5,254 28.5,259 26.5,261.4Z" fill="#f4bccb"/>
<path d="M26.4,230 C23.8,223.1 16.3,222.7 11.4,224.5 C14,229.1 20,233.6 26.4,230Z" fill="#cfe5bd"/>
<circle cx="44.4" cy="299" r="6.5" fill="#f7d2de"/>
<circle cx="38.9" cy="306.6" r="6.5" fill="#f7d2de"/>
<circle cx="30" cy="303.7" r="6.5" fill="#f7d2de"/>
<circle cx="30" cy="294.3" r="6.5" fill="#f7d2de"/>
<circle cx="38.9" cy="291.4" r="6.5" fill="#f7d2de"/>
<circle cx="36.4" cy="299" r="4.5" fill="#f5dfa0"/>
<path d="M30.1,276 C36.5,279.6 42.5,275.1 45.1,270.5 C40.2,268.7 32.7,269.1 30.1,276Z" fill="#cfe5bd"/>
<path d="M52.1,353.4 C50.1,351 42.1,346 42.1,341 C42.1,335 49.7,334 52.1,339 C54.5,334 62.1,335 62.1,341 C62.1,346 54.1,351 52.1,353.4Z" fill="#f4bccb"/>
<path d="M44.3,322 C41.7,315.1 34.2,314.7 29.3,316.5 C31.9,321.1 37.9,325.6 44.3,322Z" fill="#cfe5bd"/>
<circle cx="69.6" cy="391" r="6.5" fill="#f7d2de"/>
<circle cx="64.1" cy="398.6" r="6.5" fill="#f7d2de"/>
<circle cx="55.2" cy="395.7" r="6.5" fill="#f7d2de"/>
<circle cx="55.2" cy="386.3" r="6.5" fill="#f7d2de"/>
<circle cx="64.1" cy="383.4" r="6.5" fill="#f7d2de"/>
<circle cx="61.6" cy="391" r="4.5" fill="#f5dfa0"/>
<path d="M58.3,368 C64.7,371.6 70.7,367.1 73.3,362.5 C68.4,360.7 60.9,361.1 58.3,368Z" fill="#cfe5bd"/>
<path d="M57.8,445.4 C55.8,443 47.8,438 47.8,433 C47.8,427 55.4,426 57.8,431 C60.2,426 67.8,427 67.8,433 C67.8,438 59.8,443 57.8,445.4Z" fill="#f4bccb"/>
<path d="M61.5,414 C58.9,407.1 51.3,406.7 46.4,408.5 C49,413.1 55,417.6 61.5,414Z" fill="#cfe5bd"/>
<circle cx="51.5" cy="483" r="6.5" fill="#f7d2de"/>
<circle cx="46" cy="490.6" r="6.5" fill="#f7d2de"/>
<circle cx="37.1" cy="487.7" r="6.5" fill="#f7d2de"/>
<circle cx="37.1" cy="478.3" r="6.5" fill="#f7d2de"/>
<circle cx="46" cy="475.4" r="6.5" fill="#f7d2de"/>
<circle cx="43.5" cy="483" r="4.5" fill="#f5dfa0"/>
<path d="M51.4,460 C57.8,463.6 63.8,459.1 66.5,454.5 C61.5,452.7 54,453.1 51.4,460Z" fill="#cfe5bd"/>
<path d="M29.6,537.4 C27.6,535 19.6,530 19.6,525 C19.6,519 27.2,518 29.6,523 C32,518 39.6,519 39.6,525 C39.6,530 31.6,535 29.6,537.4Z" fill="#f4bccb"/>
<path d="M35.8,506 C33.2,499.1 25.6,498.7 20.7,500.5 C23.3,505.1 29.3,509.6 35.8,506Z" fill="#cfe5bd"/>
<circle cx="34.6" cy="575" r="6.5" fill="#f7d2de"/>
<circle cx="29.1" cy="582.6" r="6.5" fill="#f7d2de"/>
<circle cx="20.1" cy="579.7" r="6.5" fill="#f7d2de"/>
<circle cx="20.1" cy="570.3" r="6.5" fill="#f7d2de"/>
<circle cx="29.1" cy="567.4" r="6.5" fill="#f7d2de"/>
<circle cx="26.6" cy="575" r="4.5" fill="#f5dfa0"/>
<path d="M26.3,552 C32.8,555.6 38.8,551.1 41.4,546.5 C36.5,544.7 28.9,545.1 26.3,552Z" fill="#cfe5bd"/>
<path d="M36.7,629.4 C34.7,627 26.7,622 26.7,617 C26.7,611 34.3,610 36.7,615 C39.1,610 46.7,611 46.7,617 C46.7,622 38.7,627 36.7,629.4Z" fill="#f4bccb"/>
<path d="M30.3,598 C27.7,591.1 20.2,590.7 15.2,592.5 C17.9,597.1 23.9,601.6 30.3,598Z" fill="#cfe5bd"/>
<circle cx="60.4" cy="667" r="6.5" fill="#f7d2de"/>
<circle cx="54.8" cy="674.6" r="6.5" fill="#f7d2de"/>
<circle cx="45.9" cy="671.7" r="6.5" fill="#f7d2de"/>
<circle cx="45.9" cy="662.3" r="6.5" fill="#f7d2de"/>
<circle cx="54.8" cy="659.4" r="6.5" fill="#f7d2de"/>
<circle cx="52.4" cy="667" r="4.5" fill="#f5dfa0"/>
<path d="M44.6,644 C51,647.6 57,643.1 59.6,638.5 C54.7,636.7 47.2,637.1 44.6,644Z" fill="#cfe5bd"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kFlowersAndHeartsDigests = {
    "ad4e4d1f7b710a4c53e2241b9135929c65b7737b0b6a864304e71c50b46dc6d4",
};

constexpr std::string_view kGlassesCornerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 230 121" preserveAspectRatio="none" width="306" height="161">
<rect x="0" y="110" width="230" height="2.5" fill="#d6d2cb"/>
<ellipse cx="72" cy="62" rx="40" ry="30" fill="#f1efeb" stroke="#b9b2a8" stroke-width="6"/>
<ellipse cx="162" cy="62" rx="40" ry="30" fill="#f1efeb" stroke="#b9b2a8" stroke-width="6"/>
<path d="M106,56 Q117,44 128,56" fill="none" stroke="#b9b2a8" stroke-width="5"/>
<path d="M33,52 L6,40" fill="none" stroke="#b9b2a8" stroke-width="5" stroke-linecap="round"/>
<path d="M201,52 L226,40" fill="none" stroke="#b9b2a8" stroke-width="5" stroke-linecap="round"/>
<path d="M52,48 Q62,40 76,42" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
<path d="M142,48 Q152,40 166,42" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kGlassesCornerDigests = {
    "9fedf54265144f0d65cfe933901c93c1827a16fb3cbeb969664ade092048baa6",
};

constexpr std::string_view kGlobeArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 143 558" preserveAspectRatio="none" width="190.3" height="743.6">
<rect x="66" y="140" width="12" height="410" fill="#e1e8ef"/>
<rect x="62" y="140" width="3" height="410" fill="#cfd9e3"/>
<circle cx="72" cy="74" r="60" fill="#e4f0f8" stroke="#b7cbdd" stroke-width="3"/>
<path d="M72,14a21,60 0 0 1 0,120M72,14a21,60 0 0 0 0,120M72,14a42,60 0 0 1 0,120M72,14a42,60 0 0 0 0,120M72,14V134M20,44H124M12,74H132M20,104H124" fill="none" stroke="#bfd3e4" stroke-width="1.5"/>
<path d="M40,50 q14,-14 26,-2 q10,10 -2,22 q-10,10 -20,0 q-12,-8 -4,-20z M84,86 q16,-6 22,8 q4,14 -12,18 q-14,0 -10,-26z" fill="#cfe6c6"/>
<path d="M4,74 a68,68 0 0 0 136,0" fill="none" stroke="#c9d3dc" stroke-width="4"/>
<rect x="44" y="146" width="56" height="6" fill="#d3dce5" rx="3"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kGlobeDigests = {
    "9b120213e341d720daa234f79364652609c8a241aa58144820e7c836e20ab262",
};

constexpr std::string_view kGraphArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 46 496" preserveAspectRatio="none" width="62" height="661">
<rect x="0" y="0" width="46" height="496" fill="#f4f9fd"/>
<path d="M0,8H46M0,16H46M0,24H46M0,32H46M0,40H46M0,48H46M0,56H46M0,64H46M0,72H46M0,80H46M0,88H46M0,96H46M0,104H46M0,112H46M0,120H46M0,128H46M0,136H46M0,144H46M0,152H46M0,160H46M0,168H46M0,176H46M0,184H46M0,192H46M0,200H46M0,208H46M0,216H46M0,224H46M0,232H46M0,240H46M0,248H46M0,256H46M0,264H46M0,272H46M0,280H46M0,288H46M0,296H46M0,304H46M0,312H46M0,320H46M0,328H46M0,336H46M0,344H46M0,352H46M0,360H46M0,368H46M0,376H46M0,384H46M0,392H46M0,400H46M0,408H46M0,416H46M0,424H46M0,432H46M0,440H46M0,448H46M0,456H46M0,464H46M0,472H46M0,480H46M0,488H46M8,0V496M16,0V496M24,0V496M32,0V496M40,0V496" fill="none" stroke="#dbe9f5" stroke-width="0.6"/>
<path d="M0,40H46M0,80H46M0,120H46M0,160H46M0,200H46M0,240H46M0,280H46M0,320H46M0,360H46M0,400H46M0,440H46M0,480H46M40,0V496" fill="none" stroke="#c2d9ed" stroke-width="1"/>
<path d="M21.3,4 C22.9,8 28.8,20 31.2,28 C33.6,36 35.2,44 35.8,52 C36.4,60 36.8,68 34.8,76 C32.9,84 26.9,92 24.2,100 C21.6,108 21.5,116 19.1,124 C16.6,132 11.3,140 9.6,148 C8,156 8.5,164 9.2,172 C10,180 11.6,188 14,196 C16.4,204 21.4,212 23.8,220 C26.2,228 26.9,236 28.5,244 C30.1,252 32.7,260 33.5,268 C34.4,276 35.1,284 33.8,292 C32.6,300 28.5,308 25.8,316 C23.1,324 20.5,332 17.6,340 C14.6,348 9.5,356 8.3,364 C7.1,372 10.3,380 10.5,388 C10.7,396 7.7,404 9.7,412 C11.8,420 19.5,428 22.8,436 C26,444 27.8,452 29.3,460 C30.7,468 31.2,480 31.5,484" fill="none" stroke="#9cc0e2" stroke-width="1.8"/>
<circle cx="21.3" cy="4" r="2" fill="#9cc0e2"/>
<circle cx="35.8" cy="52" r="2" fill="#9cc0e2"/>
<circle cx="24.2" cy="100" r="2" fill="#9cc0e2"/>
<circle cx="9.6" cy="148" r="2" fill="#9cc0e2"/>
<circle cx="14" cy="196" r="2" fill="#9cc0e2"/>
<circle cx="28.5" cy="244" r="2" fill="#9cc0e2"/>
<circle cx="33.8" cy="292" r="2" fill="#9cc0e2"/>
<circle cx="17.6" cy="340" r="2" fill="#9cc0e2"/>
<circle cx="10.5" cy="388" r="2" fill="#9cc0e2"/>
<circle cx="22.8" cy="436" r="2" fill="#9cc0e2"/>
<circle cx="31.5" cy="484" r="2" fill="#9cc0e2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kGraphDigests = {
    "d3e1df21d9e143c96ef1dbce350d742a73ba941c3f862686624822ec548a1094",
};

constexpr std::string_view kGreenStripesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="0" y="0" width="9" height="792" fill="#d3e8c4"/>
<rect x="13" y="0" width="6" height="792" fill="#bcdca6"/>
<rect x="23" y="0" width="14" height="792" fill="#e2f0d8"/>
<rect x="40" y="0" width="5" height="792" fill="#acd395"/>
<rect x="53" y="0" width="2" height="792" fill="#d3e8c4"/>
<rect x="0" y="0" width="612" height="8" fill="#e2f0d8"/>
<rect x="0" y="11" width="612" height="2" fill="#bcdca6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kGreenStripesDigests = {
    "3c40197d825b33727fe9a5ee29018e3766f25f80a9fb61a4593c0248f316c2e4",
};

constexpr std::string_view kHeartsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 89 288" preserveAspectRatio="none" width="119" height="384">
<path d="M30,30.6 C27,27 15,19.5 15,12 C15,3 26.4,1.5 30,9 C33.6,1.5 45,3 45,12 C45,19.5 33,27 30,30.6Z" fill="#f5c1cf"/>
<path d="M56,59.9 C53.4,56.8 43,50.3 43,43.8 C43,36 52.9,34.7 56,41.2 C59.1,34.7 69,36 69,43.8 C69,50.3 58.6,56.8 56,59.9Z" fill="#f8d3dd"/>
<path d="M30,89.2 C27.8,86.6 19,81.1 19,75.6 C19,69 27.4,67.9 30,73.4 C32.6,67.9 41,69 41,75.6 C41,81.1 32.2,86.6 30,89.2Z" fill="#efb0c2"/>
<path d="M56,123.6 C53,120 41,112.5 41,105 C41,96 52.4,94.5 56,102 C59.6,94.5 71,96 71,105 C71,112.5 59,120 56,123.6Z" fill="#fadbe3"/>
<path d="M30,152.9 C27.4,149.8 17,143.3 17,136.8 C17,129 26.9,127.7 30,134.2 C33.1,127.7 43,129 43,136.8 C43,143.3 32.6,149.8 30,152.9Z" fill="#f5c1cf"/>
<path d="M56,182.2 C53.8,179.6 45,174.1 45,168.6 C45,162 53.4,160.9 56,166.4 C58.6,160.9 67,162 67,168.6 C67,174.1 58.2,179.6 56,182.2Z" fill="#f8d3dd"/>
<path d="M30,216.6 C27,213 15,205.5 15,198 C15,189 26.4,187.5 30,195 C33.6,187.5 45,189 45,198 C45,205.5 33,213 30,216.6Z" fill="#efb0c2"/>
<path d="M56,245.9 C53.4,242.8 43,236.3 43,229.8 C43,222 52.9,220.7 56,227.2 C59.1,220.7 69,222 69,229.8 C69,236.3 58.6,242.8 56,245.9Z" fill="#fadbe3"/>
<path d="M30,275.2 C27.8,272.6 19,267.1 19,261.6 C19,255 27.4,253.9 30,259.4 C32.6,253.9 41,255 41,261.6 C41,267.1 32.2,272.6 30,275.2Z" fill="#f5c1cf"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kHeartsDigests = {
    "8a5b0263df64dc7eb0305394c4a674289c7eee935dd0c3270a2fdaacce3d59e7",
};

constexpr std::string_view kIvyArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 175 640" preserveAspectRatio="none" width="232.7" height="853.3">
<path d="M71.1,0 C73.9,7.3 83.6,29.3 88.1,44 C92.5,58.7 98.4,73.3 97.8,88 C97.1,102.7 88.7,117.3 84.1,132 C79.5,146.7 75.9,161.3 70.1,176 C64.3,190.7 53.5,205.3 49.3,220 C45.1,234.7 44.7,249.3 45,264 C45.2,278.7 46.5,293.3 50.9,308 C55.4,322.7 65.5,337.3 71.8,352 C78.1,366.7 85,381.3 88.8,396 C92.5,410.7 94.7,425.3 94.4,440 C94.1,454.7 91.9,469.3 87,484 C82.2,498.7 71.1,513.3 65.3,528 C59.4,542.7 55.5,557.3 52.2,572 C48.8,586.7 44.9,601.3 45.2,616 C45.5,630.7 52.4,652.7 53.8,660" fill="none" stroke="#b7cf9f" stroke-width="3"/>
<path d="M71.1,8Q58.4,4 45.8,18.2M71.1,8Q81.6,4 92.1,17M88.1,52Q75,48 61.8,65.7M88.1,52Q98,48 107.8,58.8M97.8,96Q83.4,92 69.1,102.7M97.8,96Q107.9,92 118,105.6M84.1,140Q71.3,136 58.4,147.4M84.1,140Q94.1,136 104.1,149M70.1,184Q57.7,180 45.3,192.4M70.1,184Q84.1,180 98.2,197.2M49.3,228Q35.3,224 21.2,234.2M49.3,228Q63.3,224 77.3,239.9M45,272Q32.5,268 19.9,278.3M45,272Q56.6,268 68.3,283.3M50.9,316Q41.7,312 32.4,325.5M50.9,316Q60.8,312 70.6,326.1M71.8,360Q58.4,356 45,367.6M71.8,360Q84.7,356 97.6,366.2M88.8,404Q76.5,400 64.2,417.9M88.8,404Q100.3,400 111.8,410.2M94.4,448Q83.1,444 71.8,454.8M94.4,448Q103.8,444 113.3,459.5M87,492Q73.8,488 60.7,498.1M87,492Q98.5,488 109.9,503M65.3,536Q55,532 44.7,546.5M65.3,536Q76.2,532 87.1,544.2M52.2,580Q39.7,576 27.2,593.3M52.2,580Q61.6,576 71,587.4M45.2,624Q35.9,620 26.6,633.7M45.2,624Q58,620 70.8,637.5" fill="none" stroke="#c3d8ae" stroke-width="1.2"/>
<path d="M45.8,18.2Q44,13.4 39.3,12.5Q34.9,13.2 35.6,17.1Q31.2,18 34.1,22.3Q33.2,27 31.6,30.9Q35.7,29.8 40.5,29.4Q44.5,32.7 45.8,28.5Q49.6,29.6 50.8,25.2Q50.4,20.5 45.8,18.2ZM107.8,58.8Q102.8,61.6 102.6,67Q104.2,71.8 108.4,70.3Q110.1,75 114.4,71.1Q119.8,71.3 124.5,72.3Q122.5,68 121.2,62.8Q124.2,57.7 119.2,57Q119.8,52.5 114.7,52Q109.5,53.3 107.8,58.8ZM104.1,149Q99.2,151.1 98.6,156Q99.6,160.6 103.6,159.6Q104.8,164 109.1,160.7Q114,161.4 118.2,162.7Q116.7,158.6 116,153.7Q119.1,149.3 114.6,148.3Q115.5,144.2 110.9,143.3Q106.1,144.1 104.1,149ZM45.3,192.4Q43.9,188.1 39.9,187.1Q35.9,187.5 36.4,191Q32.5,191.5 34.8,195.5Q33.8,199.5 32.2,202.9Q35.9,202.1 40,202Q43.4,205.1 44.7,201.4Q48.1,202.6 49.3,198.8Q49.2,194.6 45.3,192.4ZM98.2,197.2Q92.8,199.5 92,204.9Q93.1,210 97.6,208.9Q98.8,213.9 103.6,210.3Q109,211.1 113.6,212.7Q112.1,208 111.3,202.6Q114.9,197.9 110,196.6Q111,192.2 106,191.1Q100.6,191.8 98.2,197.2ZM68.3,283.3Q63.2,285.3 62.4,290.3Q63.4,295.1 67.5,294.1Q68.6,298.7 73.1,295.5Q78.1,296.3 82.4,297.8Q81,293.5 80.4,288.4Q83.7,284 79.2,282.8Q80.2,278.7 75.5,277.6Q70.5,278.3 68.3,283.3ZM32.4,325.5Q30.5,321.5 26.3,321Q22.4,322 23.4,325.4Q19.6,326.5 22.5,330.1Q22.1,334.2 21,337.8Q24.5,336.5 28.6,335.8Q32.4,338.3 33.2,334.5Q36.7,335.2 37.3,331.3Q36.6,327.2 32.4,325.5ZM97.6,366.2Q93.3,369.2 93.6,373.9Q95.4,378.2 99.1,376.4Q101,380.5 104.5,376.6Q109.3,376.3 113.6,376.8Q111.4,373.1 109.8,368.6Q112,363.8 107.6,363.6Q107.7,359.6 103.1,359.5Q98.6,361.2 97.6,366.2ZM44.7,546.5Q42.3,541.6 37.3,541.1Q32.7,542.3 33.8,546.4Q29.3,547.7 32.7,552Q32.2,557 30.9,561.3Q35.2,559.7 40.1,558.8Q44.7,561.9 45.6,557.3Q49.8,558.2 50.6,553.4Q49.7,548.5 44.7,546.5ZM87.1,544.2Q83.4,546.2 83.1,550.1Q84.2,553.8 87.3,552.7Q88.5,556.2 91.8,553.4Q95.7,553.7 99.1,554.5Q97.7,551.3 96.9,547.4Q99.2,543.8 95.6,543.2Q96.1,539.9 92.4,539.4Q88.5,540.2 87.1,544.2ZM27.2,593.3Q24.8,588.4 19.7,587.9Q15,589.2 16.2,593.3Q11.7,594.7 15.2,599Q14.8,604.1 13.6,608.5Q17.8,606.8 22.8,605.8Q27.5,608.9 28.4,604.2Q32.6,605 33.4,600.2Q32.4,595.2 27.2,593.3ZM70.8,637.5Q66.4,639.1 65.6,643.4Q66.2,647.5 69.8,646.8Q70.6,650.8 74.5,648.1Q78.8,649 82.4,650.4Q81.4,646.6 81,642.3Q84,638.7 80.1,637.5Q81.1,634 77.1,632.9Q72.8,633.3 70.8,637.5Z" fill="#cfe2bb" stroke="#b0cb95" stroke-width="0.9" stroke-linejoin="round"/>
<path d="M69.1,102.7Q68.1,98 63.9,96.4Q59.6,96.4 59.8,100.2Q55.6,100.4 57.6,104.8Q56.1,109 54.1,112.5Q58.1,112 62.5,112.3Q65.8,116 67.6,112.2Q71,113.8 72.7,109.9Q73,105.5 69.1,102.7ZM118,105.6Q113.2,107.6 112.4,112.4Q113.4,117 117.3,116.1Q118.4,120.5 122.7,117.3Q127.5,118.1 131.6,119.5Q130.2,115.3 129.6,110.5Q132.8,106.3 128.4,105.2Q129.4,101.2 124.9,100.2Q120.1,100.8 118,105.6ZM58.4,147.4Q57,142 52,140.4Q47,140.7 47.4,145.1Q42.5,145.6 45.2,150.6Q43.7,155.6 41.5,159.8Q46.1,159 51.4,159.1Q55.4,163.2 57.3,158.7Q61.4,160.3 63.2,155.7Q63.2,150.4 58.4,147.4ZM77.3,239.9Q71.8,242.5 71.2,248Q72.5,253.2 77,252Q78.5,257 83.3,253.2Q88.8,253.8 93.6,255.2Q91.9,250.5 90.9,245Q94.4,240 89.3,238.9Q90.2,234.2 85,233.3Q79.5,234.3 77.3,239.9ZM19.9,278.3Q19,273.9 15,272.5Q11,272.6 11.2,276.1Q7.3,276.3 9.3,280.5Q7.9,284.4 6.1,287.7Q9.8,287.2 14,287.4Q17.1,290.8 18.7,287.2Q21.9,288.7 23.5,285Q23.7,280.8 19.9,278.3ZM45,367.6Q43.7,362.1 38.6,360.5Q33.6,360.8 34,365.2Q29.1,365.6 31.7,370.7Q30.2,375.7 28,379.8Q32.6,379.1 37.9,379.2Q41.9,383.3 43.8,378.8Q47.9,380.5 49.7,375.8Q49.8,370.6 45,367.6ZM64.2,417.9Q62,413.7 57.6,413.5Q53.6,414.6 54.7,418.2Q50.8,419.5 54,423.1Q53.7,427.5 52.8,431.4Q56.4,429.8 60.7,428.8Q64.8,431.4 65.5,427.3Q69.1,427.9 69.7,423.7Q68.7,419.4 64.2,417.9ZM111.8,410.2Q107,413.3 107.2,418.6Q109.1,423.2 113.2,421.5Q115.2,426 119.1,421.8Q124.4,421.6 129.1,422.3Q126.9,418.1 125.2,413.1Q127.8,407.9 122.9,407.6Q123.1,403.2 118.1,403Q113.1,404.6 111.8,410.2ZM60.7,498.1Q59.7,493.4 55.6,491.9Q51.4,491.9 51.5,495.6Q47.4,495.7 49.4,500.1Q47.9,504.2 45.9,507.6Q49.8,507.2 54.2,507.5Q57.4,511.1 59.2,507.4Q62.5,509 64.2,505.2Q64.5,500.8 60.7,498.1ZM109.9,503Q105.4,504.9 104.7,509.3Q105.6,513.6 109.3,512.7Q110.3,516.8 114.3,513.9Q118.7,514.6 122.6,515.9Q121.3,512.1 120.7,507.6Q123.7,503.7 119.6,502.6Q120.6,498.9 116.4,498Q111.9,498.6 109.9,503Z" fill="#c3dcab" stroke="#b0cb95" stroke-width="0.9" stroke-linejoin="round"/>
<path d="M92.1,17Q87.2,19.3 86.7,24.2Q87.8,28.8 91.8,27.7Q93.1,32.1 97.3,28.8Q102.2,29.3 106.5,30.6Q104.9,26.5 104.1,21.6Q107.2,17.2 102.7,16.2Q103.5,12.1 98.9,11.2Q94,12.1 92.1,17ZM61.8,65.7Q59.6,60.9 54.7,60.5Q50.2,61.6 51.3,65.6Q47,66.9 50.3,71Q49.9,75.9 48.7,80.1Q52.7,78.5 57.5,77.6Q62,80.6 62.9,76.1Q66.9,76.9 67.7,72.3Q66.8,67.5 61.8,65.7ZM21.2,234.2Q20,228.1 14.6,226Q9,226 9.1,230.9Q3.7,231 6.3,236.8Q4.2,242.3 1.6,246.8Q6.8,246.2 12.6,246.7Q16.7,251.5 19.1,246.6Q23.6,248.8 25.9,243.7Q26.3,237.9 21.2,234.2ZM70.6,326.1Q65.4,328.2 64.4,333.3Q65.3,338.2 69.6,337.3Q70.6,342.1 75.3,338.9Q80.4,339.8 84.8,341.5Q83.5,337 83,331.8Q86.6,327.4 81.9,326Q83.1,321.8 78.3,320.5Q73.1,321.1 70.6,326.1ZM71.8,454.8Q70.2,448.8 64.7,447.2Q59.3,447.5 59.7,452.3Q54.4,452.9 57.4,458.4Q55.7,463.9 53.4,468.5Q58.5,467.6 64.2,467.6Q68.7,472 70.7,467Q75.2,468.9 77.1,463.7Q77.1,458 71.8,454.8ZM113.3,459.5Q108.5,461 107.3,465.5Q107.8,469.9 111.7,469.4Q112.2,473.7 116.6,471.2Q121.1,472.3 124.9,474.1Q124,470 123.9,465.4Q127.4,461.6 123.3,460.1Q124.6,456.4 120.4,455Q115.8,455.2 113.3,459.5ZM71,587.4Q67,589.4 66.7,593.5Q67.7,597.3 71.1,596.3Q72.2,600 75.7,597.1Q79.8,597.4 83.4,598.4Q82,594.9 81.2,590.9Q83.6,587.1 79.8,586.4Q80.4,583 76.5,582.4Q72.5,583.2 71,587.4ZM26.6,633.7Q24.4,629.1 19.8,628.7Q15.5,629.8 16.6,633.6Q12.4,634.8 15.6,638.8Q15.1,643.4 14,647.5Q17.9,646 22.5,645.1Q26.7,648 27.6,643.7Q31.5,644.5 32.2,640.1Q31.4,635.4 26.6,633.7Z" fill="#d9e9c9" stroke="#b0cb95" stroke-width="0.9" stroke-linejoin="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kIvyDigests = {
    "b57f0511d7185076c17dceb69af27334906f410ef2b4c6c727d4ddae872d244d",
};

constexpr std::string_view kLargePushPinsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="24" y="44" width="564" height="724" fill="#fdfcf7" stroke="#e2ddcf" stroke-width="2"/>
<rect x="30" y="50" width="564" height="724" fill="none" stroke="#efebe2" stroke-width="4"/>
<line x1="66" y1="56" x2="96.1" y2="133.4" stroke="#9a9a9a" stroke-width="6" stroke-linecap="round"/>
<ellipse cx="66" cy="56" rx="27.5" ry="18.9" fill="#e2dcd2"/>
<circle cx="61.7" cy="45.7" r="25.8" fill="#f3b9b9"/>
<circle cx="54" cy="37.1" r="7.7" fill="#ffffff" fill-opacity="0.7"/>
<line x1="532" y1="56" x2="562.1" y2="133.4" stroke="#9a9a9a" stroke-width="6" stroke-linecap="round"/>
<ellipse cx="532" cy="56" rx="27.5" ry="18.9" fill="#e2dcd2"/>
<circle cx="527.7" cy="45.7" r="25.8" fill="#b9d3f3"/>
<circle cx="520" cy="37.1" r="7.7" fill="#ffffff" fill-opacity="0.7"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kLargePushPinsDigests = {
    "fe7d9fac1045a2c543c04487ac77fbfe9161cc2efe3867d56aa133f3f63e1bde",
};

constexpr std::string_view kLightBulbCornerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 156 165" preserveAspectRatio="none" width="207.6" height="219.6">
<path d="M0,150 H156" fill="none" stroke="#e8dcb4" stroke-width="2.5"/>
<path d="M26.8,77.7L11.7,83.2M24.4,56L8.5,53.9M32.3,35.6L19.2,26.4M48.8,21.2L41.4,7M70,16L70,0M91.2,21.2L98.6,7M107.7,35.6L120.8,26.4M115.6,56L131.5,53.9M113.2,77.7L128.3,83.2" fill="none" stroke="#f3dc8c" stroke-width="4" stroke-linecap="round"/>
<path d="M52,88 a34,34 0 1 1 36,0 q-6,8 -6,20 h-24 q0,-12 -6,-20z" fill="#fbf0c4" stroke="#e8d08a" stroke-width="2.5"/>
<path d="M62,74 l4,-10 l4,10 l4,-10 l4,10" fill="none" stroke="#e3c97a" stroke-width="1.5"/>
<rect x="57" y="108" width="26" height="6" fill="#d8dbe0" rx="2"/>
<rect x="58" y="115" width="24" height="6" fill="#c9cdd4" rx="2"/>
<rect x="62" y="122" width="16" height="5" fill="#bcc1c9" rx="2"/>
<path d="M52,42 q6,-12 18,-12" fill="none" stroke="#ffffff" stroke-width="4" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kLightBulbCornerDigests = {
    "39ce013831fc2aa4f960c9b0c89cb2cc5c9b6c74a8c4494662ed05c911219890",
};

constexpr std::string_view kLiliesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="6" y="6" width="600" height="780" fill="none" stroke="#ece3ef" stroke-width="2"/>
<path d="M40,780 Q54,690 46,600" fill="none" stroke="#bfd8ab" stroke-width="2.5"/>
<path d="M44,740 C60.4,723.6 67.5,692.7 67.9,674.2 C56.4,688.7 42,716.9 44,740Z" fill="#d3e6c3"/>
<path d="M80,780 Q94,715 86,650" fill="none" stroke="#bfd8ab" stroke-width="2.5"/>
<path d="M84,740 C100.4,723.6 107.5,692.7 107.9,674.2 C96.4,688.7 82,716.9 84,740Z" fill="#d3e6c3"/>
<path d="M560,780 Q574,700 566,620" fill="none" stroke="#bfd8ab" stroke-width="2.5"/>
<path d="M564,740 C566,716.9 551.6,688.7 540.1,674.2 C540.5,692.7 547.6,723.6 564,740Z" fill="#d3e6c3"/>
<path d="M46,600 C62.8,612.6 83.1,602.8 93.3,591.7 C79.9,584.7 57.5,582.4 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M46,600 C43.5,620.9 62.1,633.5 76.9,636.8 C76.2,621.7 67,601.2 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M46,600 C26.6,608.3 25,630.7 29.6,645.1 C42.3,637 55.5,618.8 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M46,600 C29.2,587.4 8.9,597.2 -1.3,608.3 C12.1,615.3 34.5,617.6 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M46,600 C48.5,579.1 29.9,566.5 15.1,563.2 C15.8,578.3 25,598.8 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M46,600 C65.4,591.7 67,569.3 62.4,554.9 C49.7,563 36.5,581.2 46,600Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<line x1="46" y1="600" x2="70.8" y2="609" stroke="#e4c98a" stroke-width="1"/>
<circle cx="70.8" cy="609" r="1.8" fill="#e0b86e"/>
<line x1="46" y1="600" x2="50.6" y2="626" stroke="#e4c98a" stroke-width="1"/>
<circle cx="50.6" cy="626" r="1.8" fill="#e0b86e"/>
<line x1="46" y1="600" x2="25.8" y2="617" stroke="#e4c98a" stroke-width="1"/>
<circle cx="25.8" cy="617" r="1.8" fill="#e0b86e"/>
<line x1="46" y1="600" x2="21.2" y2="591" stroke="#e4c98a" stroke-width="1"/>
<circle cx="21.2" cy="591" r="1.8" fill="#e0b86e"/>
<line x1="46" y1="600" x2="41.4" y2="574" stroke="#e4c98a" stroke-width="1"/>
<circle cx="41.4" cy="574" r="1.8" fill="#e0b86e"/>
<line x1="46" y1="600" x2="66.2" y2="583" stroke="#e4c98a" stroke-width="1"/>
<circle cx="66.2" cy="583" r="1.8" fill="#e0b86e"/>
<path d="M88,652 C94.9,668.1 113.6,669.5 125.6,665.7 C118.8,655 103.7,644.1 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M88,652 C77.5,666 85.6,682.9 94.9,691.4 C100.8,680.2 102.7,661.6 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M88,652 C70.6,649.9 60.1,665.4 57.4,677.7 C70,677.2 87,669.5 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M88,652 C81.1,635.9 62.4,634.5 50.4,638.3 C57.2,649 72.3,659.9 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M88,652 C98.5,638 90.4,621.1 81.1,612.6 C75.2,623.8 73.3,642.4 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M88,652 C105.4,654.1 115.9,638.6 118.6,626.3 C106,626.8 89,634.5 88,652Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<line x1="88" y1="652" x2="102.1" y2="668.9" stroke="#e4c98a" stroke-width="1"/>
<circle cx="102.1" cy="668.9" r="1.8" fill="#e0b86e"/>
<line x1="88" y1="652" x2="80.5" y2="672.7" stroke="#e4c98a" stroke-width="1"/>
<circle cx="80.5" cy="672.7" r="1.8" fill="#e0b86e"/>
<line x1="88" y1="652" x2="66.3" y2="655.8" stroke="#e4c98a" stroke-width="1"/>
<circle cx="66.3" cy="655.8" r="1.8" fill="#e0b86e"/>
<line x1="88" y1="652" x2="73.9" y2="635.1" stroke="#e4c98a" stroke-width="1"/>
<circle cx="73.9" cy="635.1" r="1.8" fill="#e0b86e"/>
<line x1="88" y1="652" x2="95.5" y2="631.3" stroke="#e4c98a" stroke-width="1"/>
<circle cx="95.5" cy="631.3" r="1.8" fill="#e0b86e"/>
<line x1="88" y1="652" x2="109.7" y2="648.2" stroke="#e4c98a" stroke-width="1"/>
<circle cx="109.7" cy="648.2" r="1.8" fill="#e0b86e"/>
<path d="M566,620 C578.5,635.9 599.6,631.8 611.8,624 C601.1,614.2 581,606.5 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M566,620 C558.5,638.7 572.6,655 585.4,661.7 C588.6,647.5 585.2,626.3 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M566,620 C546,622.9 539,643.2 539.6,657.7 C553.4,653.3 570.1,639.7 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M566,620 C553.5,604.1 532.4,608.2 520.2,616 C530.9,625.8 551,633.5 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M566,620 C573.5,601.3 559.4,585 546.6,578.3 C543.4,592.5 546.8,613.7 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<path d="M566,620 C586,617.1 593,596.8 592.4,582.3 C578.6,586.7 561.9,600.3 566,620Z" fill="#f7e6ef" stroke="#e7c4d6" stroke-width="0.8"/>
<line x1="566" y1="620" x2="586.7" y2="634.5" stroke="#e4c98a" stroke-width="1"/>
<circle cx="586.7" cy="634.5" r="1.8" fill="#e0b86e"/>
<line x1="566" y1="620" x2="563.8" y2="645.2" stroke="#e4c98a" stroke-width="1"/>
<circle cx="563.8" cy="645.2" r="1.8" fill="#e0b86e"/>
<line x1="566" y1="620" x2="543.1" y2="630.7" stroke="#e4c98a" stroke-width="1"/>
<circle cx="543.1" cy="630.7" r="1.8" fill="#e0b86e"/>
<line x1="566" y1="620" x2="545.3" y2="605.5" stroke="#e4c98a" stroke-width="1"/>
<circle cx="545.3" cy="605.5" r="1.8" fill="#e0b86e"/>
<line x1="566" y1="620" x2="568.2" y2="594.8" stroke="#e4c98a" stroke-width="1"/>
<circle cx="568.2" cy="594.8" r="1.8" fill="#e0b86e"/>
<line x1="566" y1="620" x2="588.9" y2="609.3" stroke="#e4c98a" stroke-width="1"/>
<circle cx="588.9" cy="609.3" r="1.8" fill="#e0b86e"/>
<path d="M560,70 C568.2,83.5 585,82.4 595.2,77.5 C587.8,68.9 573,61 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M560,70 C552.4,83.8 561.8,97.8 571.1,104.2 C574.9,93.5 574.3,76.7 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M560,70 C544.2,70.3 536.8,85.4 535.9,96.8 C547.1,94.7 561.3,85.7 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M560,70 C551.8,56.5 535,57.6 524.8,62.5 C532.2,71.1 547,79 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M560,70 C567.6,56.2 558.2,42.2 548.9,35.8 C545.1,46.5 545.7,63.3 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<path d="M560,70 C575.8,69.7 583.2,54.6 584.1,43.2 C572.9,45.3 558.7,54.3 560,70Z" fill="#fbeef4" stroke="#e9cbdb" stroke-width="0.8"/>
<line x1="560" y1="70" x2="574.7" y2="83.2" stroke="#e4c98a" stroke-width="1"/>
<circle cx="574.7" cy="83.2" r="1.8" fill="#e0b86e"/>
<line x1="560" y1="70" x2="555.9" y2="89.4" stroke="#e4c98a" stroke-width="1"/>
<circle cx="555.9" cy="89.4" r="1.8" fill="#e0b86e"/>
<line x1="560" y1="70" x2="541.2" y2="76.1" stroke="#e4c98a" stroke-width="1"/>
<circle cx="541.2" cy="76.1" r="1.8" fill="#e0b86e"/>
<line x1="560" y1="70" x2="545.3" y2="56.8" stroke="#e4c98a" stroke-width="1"/>
<circle cx="545.3" cy="56.8" r="1.8" fill="#e0b86e"/>
<line x1="560" y1="70" x2="564.1" y2="50.6" stroke="#e4c98a" stroke-width="1"/>
<circle cx="564.1" cy="50.6" r="1.8" fill="#e0b86e"/>
<line x1="560" y1="70" x2="578.8" y2="63.9" stroke="#e4c98a" stroke-width="1"/>
<circle cx="578.8" cy="63.9" r="1.8" fill="#e0b86e"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kLiliesDigests = {
    "f3245234bc6cc4011272159ff9cc823b17518775ef8666f1834472eec49579d4",
};

constexpr std::string_view kMathArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 512 568" preserveAspectRatio="none" width="683.5" height="757.5">
<rect x="0" y="0" width="54" height="568" fill="#f1f6fb"/>
<rect x="54" y="0" width="1.5" height="568" fill="#cfdeed"/>
<path d="M10.4,24H29.6M20,14.4V33.6" fill="none" stroke="#e4c3c3" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M26,56.8H42M26,63.2H42" fill="none" stroke="#b7cde4" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M10.3,96H29.7" fill="none" stroke="#d9cbe6" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M26.9,124.9L41.1,139.1M41.1,124.9L26.9,139.1" fill="none" stroke="#c9d9b4" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M12.1,168H27.9M20,160.1V175.9" fill="none" stroke="#c9d9b4" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M24.1,204H43.9" fill="none" stroke="#c9d9b4" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="34" cy="198.4" r="2" fill="#c9d9b4"/>
<circle cx="34" cy="209.6" r="2" fill="#c9d9b4"/>
<path d="M11.2,234.7H28.8M16.5,234.7V248.8M23.5,234.7Q22.6,247 26.2,248.8" fill="none" stroke="#b7cde4" stroke-width="2.8" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M24,266L44,286M44,266L24,286" fill="none" stroke="#d9cbe6" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M11.6,308.7H28.4M11.6,315.3H28.4" fill="none" stroke="#c9d9b4" stroke-width="2.7" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M42.7,337.2H25.3L35.1,348L25.3,358.8H42.7" fill="none" stroke="#b7cde4" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M12.6,384H27.4" fill="none" stroke="#e4c3c3" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M23.6,420L27.8,417.9L31.9,430.4L35,409.6H46.5" fill="none" stroke="#b7cde4" stroke-width="3.1" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M10.1,456H29.9" fill="none" stroke="#d9cbe6" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M26.7,492L29.6,490.5L32.5,499.3L34.7,484.7H42.8" fill="none" stroke="#e4c3c3" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M10.7,528H29.3" fill="none" stroke="#b7cde4" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M77.9,15.9L90.1,28.1M90.1,15.9L77.9,28.1" fill="none" stroke="#d6e3c8" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M114.9,28H129.1" fill="none" stroke="#d6e3c8" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M152.2,22H167.8M160,14.2V29.8" fill="none" stroke="#d6e3c8" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M190.3,28H205.7" fill="none" stroke="#d6e3c8" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="198" cy="23.6" r="1.7" fill="#d6e3c8"/>
<circle cx="198" cy="32.4" r="1.7" fill="#d6e3c8"/>
<path d="M229.5,22H242.5" fill="none" stroke="#c9d8e8" stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M266.9,20.9L281.1,35.1M281.1,20.9L266.9,35.1" fill="none" stroke="#c9d8e8" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M319.5,14.5L304.5,29.5" fill="none" stroke="#c9d8e8" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="307.7" cy="17.7" r="1.7" fill="none" stroke="#c9d8e8" stroke-width="1.8"/>
<circle cx="316.3" cy="26.3" r="1.7" fill="none" stroke="#c9d8e8" stroke-width="1.8"/>
<path d="M341.7,23H358.3M346.7,23V36.3M353.3,23Q352.5,34.7 355.8,36.3" fill="none" stroke="#c9d8e8" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M380.9,22H395.1M388,14.9V29.1" fill="none" stroke="#c9d8e8" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M419.4,28H432.6" fill="none" stroke="#c9d8e8" stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M457.1,15.1L470.9,28.9M470.9,15.1L457.1,28.9" fill="none" stroke="#c9d8e8" stroke-width="2.3" stroke-linecap="round" stroke-linejoin="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kMathDigests = {
    "b2de998e8bb4777e42b69c07d2eb2a23c0fabd3d8f08e9e47178433bd427dda3",
};

constexpr std::string_view kMathScienceClassNotesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><pattern id="kgrid" width="12" height="12" patternUnits="userSpaceOnUse"><path d="M12,0V12H0" fill="none" stroke="#dfeaf4" stroke-width="0.8"/></pattern></defs>
<rect x="0" y="0" width="612" height="92" fill="url(#kgrid)"/>
<rect x="0" y="92" width="612" height="3" fill="#b9d0e6"/>
<rect x="0" y="0" width="60" height="792" fill="url(#kgrid)"/>
<rect x="60" y="92" width="1.5" height="700" fill="#e7b9b9"/>
<path d="M61,126H612M61,150H612M61,174H612M61,198H612M61,222H612M61,246H612M61,270H612M61,294H612M61,318H612M61,342H612M61,366H612M61,390H612M61,414H612M61,438H612M61,462H612M61,486H612M61,510H612M61,534H612M61,558H612M61,582H612M61,606H612M61,630H612M61,654H612M61,678H612M61,702H612M61,726H612M61,750H612" fill="none" stroke="#e3ebf3" stroke-width="1"/>
<path d="M32.6,121.4L15.4,138.6" fill="none" stroke="#e4c3c3" stroke-width="2.7" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="19.1" cy="125.1" r="1.9" fill="none" stroke="#e4c3c3" stroke-width="1.9"/>
<circle cx="28.9" cy="134.9" r="1.9" fill="none" stroke="#e4c3c3" stroke-width="1.9"/>
<path d="M25.6,163.6L46.4,184.4M46.4,163.6L25.6,184.4" fill="none" stroke="#c9d9b4" stroke-width="3.1" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M16.1,218H31.9M24,210.1V225.9" fill="none" stroke="#b7cde4" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M28.5,262H43.5" fill="none" stroke="#b7cde4" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M16.4,306L19.4,304.5L22.5,313.6L24.8,298.4H33.2" fill="none" stroke="#e4c3c3" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M26.5,350H45.5" fill="none" stroke="#e4c3c3" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="36" cy="344.6" r="2" fill="#e4c3c3"/>
<circle cx="36" cy="355.4" r="2" fill="#e4c3c3"/>
<path d="M14.3,394L18.2,392.1L22.1,403.7L25,384.3H35.6" fill="none" stroke="#b7cde4" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M27.6,433H44.4M32.7,433V446.4M39.3,433Q38.5,444.7 41.8,446.4" fill="none" stroke="#e4c3c3" stroke-width="2.7" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M16.4,482H31.6" fill="none" stroke="#e4c3c3" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M41.9,518.6H30.1L36.7,526L30.1,533.4H41.9" fill="none" stroke="#b7cde4" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M13.2,563.5H34.8M19.7,563.5V580.8M28.3,563.5Q27.2,578.6 31.5,580.8" fill="none" stroke="#b7cde4" stroke-width="3.2" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M27.6,614H44.4" fill="none" stroke="#c9d9b4" stroke-width="2.7" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M15.1,652.7H32.9M20.4,652.7V666.9M27.6,652.7Q26.7,665.1 30.2,666.9" fill="none" stroke="#b7cde4" stroke-width="2.8" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M28.5,699H43.5M28.5,705H43.5" fill="none" stroke="#b7cde4" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M16.8,746H31.2" fill="none" stroke="#e4c3c3" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="24" cy="741.9" r="1.6" fill="#e4c3c3"/>
<circle cx="24" cy="750.1" r="1.6" fill="#e4c3c3"/>
<path d="M32.8,34L35.7,32.6L38.6,41.2L40.7,26.8H48.6" fill="none" stroke="#c9d9b4" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M90.3,47.7L69.7,68.3" fill="none" stroke="#e4c3c3" stroke-width="3.1" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="74.1" cy="52.1" r="2.3" fill="none" stroke="#e4c3c3" stroke-width="2.2"/>
<circle cx="85.9" cy="63.9" r="2.3" fill="none" stroke="#e4c3c3" stroke-width="2.2"/>
<path d="M109.8,23.8L130.2,44.2M130.2,23.8L109.8,44.2" fill="none" stroke="#b7cde4" stroke-width="3.1" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M167.1,49.1H152.9L160.9,58L152.9,66.9H167.1" fill="none" stroke="#e4c3c3" stroke-width="2.8" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M189.7,34H210.3M200,23.7V44.3" fill="none" stroke="#c9d9b4" stroke-width="3.1" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M232.4,53.4H247.6M236.9,53.4V65.6M243.1,53.4Q242.3,64.1 245.3,65.6" fill="none" stroke="#b7cde4" stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M270.7,34L274.4,32.1L278.1,43.3L280.9,24.7H291.2" fill="none" stroke="#c9d9b4" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M310.7,58H329.3" fill="none" stroke="#b7cde4" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<circle cx="320" cy="52.7" r="1.9" fill="#b7cde4"/>
<circle cx="320" cy="63.3" r="1.9" fill="#b7cde4"/>
<path d="M351.6,34H368.4" fill="none" stroke="#b7cde4" stroke-width="2.7" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M390.6,58H409.4M400,48.6V67.4" fill="none" stroke="#c9d9b4" stroke-width="2.9" stroke-linecap="round" stroke-linejoin="round"/>
<path d="M520,20 v22 l-14,28 h40 l-14,-28 v-22z" fill="#e7f2ec" stroke="#b9d6c6" stroke-width="2" stroke-linejoin="round"/>
<ellipse cx="0" cy="0" rx="22" ry="8" fill="none" stroke="#c9c0e2" stroke-width="1.6" transform="translate(460,46) rotate(0)"/>
<ellipse cx="0" cy="0" rx="22" ry="8" fill="none" stroke="#c9c0e2" stroke-width="1.6" transform="translate(460,46) rotate(60)"/>
<ellipse cx="0" cy="0" rx="22" ry="8" fill="none" stroke="#c9c0e2" stroke-width="1.6" transform="translate(460,46) rotate(120)"/>
<circle cx="460" cy="46" r="3.5" fill="#c9c0e2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kMathScienceClassNotesDigests = {
    "e94bab0be9c5b26f603aa67c0ab8a80b115d57e5799cf098c1dc0a52e13aff0d",
};

constexpr std::string_view kNetworkingArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 48 108" preserveAspectRatio="none" width="64" height="144">
<path d="M24,10L10,38M24,10L38,44M10,38L38,44M10,38L22,70M38,44L22,70M22,70L8,96M22,70L40,98M8,96L40,98" fill="none" stroke="#c3d3e3" stroke-width="1.6"/>
<circle cx="24" cy="10" r="6" fill="#b6d0ea" stroke="#ffffff" stroke-width="1.5"/>
<circle cx="10" cy="38" r="4.5" fill="#c8e2c0" stroke="#ffffff" stroke-width="1.5"/>
<circle cx="38" cy="44" r="4.5" fill="#f1d6b0" stroke="#ffffff" stroke-width="1.5"/>
<circle cx="22" cy="70" r="6" fill="#b6d0ea" stroke="#ffffff" stroke-width="1.5"/>
<circle cx="8" cy="96" r="4.5" fill="#c8e2c0" stroke="#ffffff" stroke-width="1.5"/>
<circle cx="40" cy="98" r="4.5" fill="#f1d6b0" stroke="#ffffff" stroke-width="1.5"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kNetworkingDigests = {
    "6a5cd19f1123eb9db83ebe3d9553d2816f077e08e824ba8c0170d02e0add0f0d",
};

constexpr std::string_view kNotebookArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="30" y="10" width="572" height="772" fill="#fffefb" stroke="#e3dfd5" stroke-width="1.5"/>
<path d="M30,100H602M30,126H602M30,152H602M30,178H602M30,204H602M30,230H602M30,256H602M30,282H602M30,308H602M30,334H602M30,360H602M30,386H602M30,412H602M30,438H602M30,464H602M30,490H602M30,516H602M30,542H602M30,568H602M30,594H602M30,620H602M30,646H602M30,672H602M30,698H602M30,724H602M30,750H602" fill="none" stroke="#dbe6f1" stroke-width="1"/>
<line x1="96" y1="10" x2="96" y2="782" stroke="#efc7c7" stroke-width="1.5"/>
<circle cx="46" cy="40" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,40 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="81" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,81 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="122" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,122 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="163" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,163 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="204" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,204 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="245" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,245 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="286" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,286 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="327" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,327 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="368" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,368 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="409" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,409 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="450" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,450 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="491" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,491 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="532" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,532 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="573" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,573 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="614" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,614 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="655" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,655 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="696" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,696 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
<circle cx="46" cy="737" r="6" fill="#f2efe8" stroke="#d6d0c3" stroke-width="1.2"/>
<path d="M46,737 q-22,-2 -30,8" fill="none" stroke="#c4c9d0" stroke-width="3" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kNotebookDigests = {
    "6961d74d91588c4adfba97aa127a9d4cf446472fbe581542ecf935a88140d6c0",
};

constexpr std::string_view kOrangeMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 37 483" preserveAspectRatio="none" width="49.9" height="644">
<defs><linearGradient id="korange" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#fbd7ae"/><stop offset="0.6" stop-color="#fde8cf"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>
<rect x="0" y="0" width="37" height="483" fill="url(#korange)"/>
<rect x="0" y="0" width="5" height="483" fill="#f6c28d"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kOrangeMarginDigests = {
    "3ff1f1436ec219b09472990bd56980d903245d89e99c7b1afe1faee8193036dd",
};

constexpr std::string_view kPaperArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><pattern id="kpulp" width="150" height="150" patternUnits="userSpaceOnUse"><path d="M52.8,64.5q2.7,3 1.5,10M76.9,58.9q7.5,-1.3 10.9,1.4M3.5,15.4q7.9,4.5 11.9,13M72.2,82q-6.1,0.2 -16.2,4.3M85.1,34.5q1.6,3.1 -0.8,10.3M143.7,5q4.7,4.6 5.5,13.2M90.1,83.7q-1.2,1 -6.5,6M126.1,137.2q7,-1.4 9.9,1.1M54.4,57.5q1.4,2.5 -1.1,9M97.3,132.2q-5.9,-0.2 -15.7,3.7M32.8,111.6q-3,2.3 -10,8.7M101.2,42.9q-1.4,0.9 -6.7,5.8M83.3,39.2q1.7,1.2 -0.7,6.4M46.8,116.9q7,3.4 10.1,10.8M119.9,91q0.3,1.9 -3.3,7.8M72.8,144.4q-4.3,-1.7 -12.7,0.6M66.6,147.2q0.8,5.7 -2.3,15.5M12.4,39.9q-3.2,1.5 -10.4,7M117.4,65.3q-1.1,-1.2 -6.2,1.6M39.8,96.6q1.6,5 -0.8,14.1M70.8,106.2q-1.9,0.9 -7.9,5.8M3.3,36.5q6.2,5.9 8.3,15.9M143.7,103.8q9.2,2.5 14.5,9M19.2,20.5q-2,1.2 -7.9,6.3M58.9,40q5.7,-2 7.5,0M10.1,3.1q6.1,-1.5 8.1,1.1M76.7,73.6q-4.1,3 -12.2,9.9M79.2,84.5q5.4,-1.9 6.9,0.2M125.4,138.3q6,5.2 8,14.3M131.6,35.2q5.7,-1.3 7.3,1.4M13.3,8.1q1.3,2.4 -1.3,8.8M134.5,80.2q0.8,5.5 -2.4,15M92.8,148.4q7.8,-0.5 11.5,3M83.5,143q3.4,2.9 2.8,9.9M45.4,126.6q2.1,1.8 0.3,7.7M145.6,17.6q2.9,5.7 1.9,15.3M123.5,65.2q0.5,5.4 -3,14.9M9.9,118.4q-2.6,1.7 -9.2,7.5M17.1,36.8q-1.2,0.4 -6.4,4.8M3.4,14.7q2.7,3.7 1.5,11.4" fill="none" stroke="#ece4d2" stroke-width="0.6"/><circle cx="41.5" cy="81.7" r="0.9" fill="#e6dcc6"/><circle cx="137.8" cy="144.5" r="0.5" fill="#e6dcc6"/><circle cx="101.9" cy="6.1" r="0.6" fill="#e6dcc6"/><circle cx="72.4" cy="10.3" r="1" fill="#e6dcc6"/><circle cx="131.9" cy="106.4" r="0.8" fill="#e6dcc6"/><circle cx="80.6" cy="118.6" r="0.8" fill="#e6dcc6"/><circle cx="61.8" cy="102.4" r="1" fill="#e6dcc6"/><circle cx="109.9" cy="13.7" r="1.1" fill="#e6dcc6"/><circle cx="76.9" cy="45.7" r="1.1" fill="#e6dcc6"/><circle cx="80.8" cy="54" r="0.5" fill="#e6dcc6"/><circle cx="140" cy="128.2" r="0.9" fill="#e6dcc6"/><circle cx="54.1" cy="52.5" r="1" fill="#e6dcc6"/><circle cx="138.9" cy="95.1" r="0.6" fill="#e6dcc6"/><circle cx="31.6" cy="31.4" r="1" fill="#e6dcc6"/><circle cx="123.1" cy="143.6" r="0.7" fill="#e6dcc6"/><circle cx="116.4" cy="47.6" r="0.9" fill="#e6dcc6"/><circle cx="23.3" cy="72" r="0.4" fill="#e6dcc6"/><circle cx="129.9" cy="78" r="0.8" fill="#e6dcc6"/><circle cx="129" cy="44.1" r="0.6" fill="#e6dcc6"/><circle cx="140" cy="63.5" r="0.7" fill="#e6dcc6"/><circle cx="143.3" cy="75.5" r="0.8" fill="#e6dcc6"/><circle cx="46.9" cy="3.5" r="0.8" fill="#e6dcc6"/></pattern><radialGradient id="kedge" cx="0.5" cy="0.5" r="0.8"><stop offset="0.6" stop-color="#fbf8f0" stop-opacity="0"/><stop offset="1" stop-color="#efe7d4" stop-opacity="0.9"/></radialGradient></defs>
<rect x="0" y="0" width="612" height="792" fill="#fbf8f0"/>
<rect x="0" y="0" width="612" height="792" fill="url(#kpulp)"/>
<rect x="0" y="0" width="612" height="792" fill="url(#kedge)"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPaperDigests = {
    "0a3c949755c41b28961272dc686960ce758964243f5ea70bd2dabcd5d5a74d4a",
};

constexpr std::string_view kPawsCyanArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 36 288" preserveAspectRatio="none" width="48" height="384">
<g fill="#c4eaef" transform="translate(12,18) rotate(-10)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#c4eaef"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/></g>
<g fill="#a9e0e8" transform="translate(25,54) rotate(12)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#a9e0e8"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/></g>
<g fill="#c4eaef" transform="translate(12,90) rotate(-10)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#c4eaef"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/></g>
<g fill="#a9e0e8" transform="translate(25,126) rotate(12)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#a9e0e8"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/></g>
<g fill="#c4eaef" transform="translate(12,162) rotate(-10)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#c4eaef"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/></g>
<g fill="#a9e0e8" transform="translate(25,198) rotate(12)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#a9e0e8"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/></g>
<g fill="#c4eaef" transform="translate(12,234) rotate(-10)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#c4eaef"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#c4eaef"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#c4eaef"/></g>
<g fill="#a9e0e8" transform="translate(25,270) rotate(12)"><ellipse cx="0" cy="4.5" rx="5.8" ry="4.7" fill="#a9e0e8"/><ellipse cx="-6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="-2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="2.3" cy="-5.8" rx="2" ry="2.7" fill="#a9e0e8"/><ellipse cx="6.5" cy="-2.2" rx="2" ry="2.7" fill="#a9e0e8"/></g>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPawsCyanDigests = {
    "bfb5a422270b1761daafee9e86e91ad091bd4efe681618df85547f60519ed85a",
};

constexpr std::string_view kPencilAndNotebookArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 620 470" preserveAspectRatio="none" width="827.7" height="626">
<rect x="20" y="40" width="440" height="420" fill="#fffefa" stroke="#e2ddd1" stroke-width="1.5"/>
<path d="M20,100H460M20,124H460M20,148H460M20,172H460M20,196H460M20,220H460M20,244H460M20,268H460M20,292H460M20,316H460M20,340H460M20,364H460M20,388H460M20,412H460M20,436H460" fill="none" stroke="#dde7f1" stroke-width="1"/>
<line x1="70" y1="40" x2="70" y2="460" stroke="#efc8c8" stroke-width="1.5"/>
<rect x="40" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="82" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="124" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="166" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="208" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="250" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="292" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="334" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="376" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<rect x="418" y="30" width="6" height="22" fill="#ffffff" rx="3" stroke="#c7ccd3" stroke-width="2"/>
<g transform="translate(470,40) rotate(68)"><rect x="0" y="-11" width="280" height="22" fill="#f8e3a8" stroke="#e4c873" stroke-width="1.2"/><rect x="0" y="-3" width="280" height="6" fill="#fbeec8"/><rect x="-24" y="-11" width="24" height="22" fill="#f3c2c2" stroke="#dfa3a3" stroke-width="1"/><rect x="-30" y="-11" width="8" height="22" fill="#d5d8dd"/><path d="M280,-11 L320,0 L280,11Z" fill="#f2e1c8" stroke="#dcc7a6" stroke-width="1"/><path d="M308,-3.3 L320,0 L308,3.3Z" fill="#a7a9ad"/></g>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPencilAndNotebookDigests = {
    "2938654408db9195f0765aa0afa7059b15b6d6e4d89d9a17723ba54d3fd48182",
};

constexpr std::string_view kPensArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="0" y="0" width="74" height="792" fill="#f6f7f9"/>
<g transform="translate(14,30)"><rect x="-6" y="0" width="12" height="400" fill="#c5d6ea" rx="3"/><rect x="-7" y="12" width="14" height="8" fill="#ffffff" fill-opacity="0.6"/><rect x="6" y="24" width="3" height="90" fill="#d8dce2" rx="1.5"/><rect x="-6" y="330" width="12" height="70" fill="#ffffff" fill-opacity="0.3"/><path d="M-6,400 L0,428 L6,400Z" fill="#8fa8c8"/></g>
<g transform="translate(32,180)"><rect x="-6" y="0" width="12" height="400" fill="#ead0d0" rx="3"/><rect x="-7" y="12" width="14" height="8" fill="#ffffff" fill-opacity="0.6"/><rect x="6" y="24" width="3" height="90" fill="#d8dce2" rx="1.5"/><rect x="-6" y="330" width="12" height="70" fill="#ffffff" fill-opacity="0.3"/><path d="M-6,400 L0,428 L6,400Z" fill="#c69a9a"/></g>
<g transform="translate(50,330)"><rect x="-6" y="0" width="12" height="400" fill="#d3e4c8" rx="3"/><rect x="-7" y="12" width="14" height="8" fill="#ffffff" fill-opacity="0.6"/><rect x="6" y="24" width="3" height="90" fill="#d8dce2" rx="1.5"/><rect x="-6" y="330" width="12" height="70" fill="#ffffff" fill-opacity="0.3"/><path d="M-6,400 L0,428 L6,400Z" fill="#9fba8d"/></g>
<rect x="74" y="0" width="1.5" height="792" fill="#dfe3e8"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPensDigests = {
    "bd0d3b98b0084bc55596c5043f92be8e262b6610a0208cb59113fe1757eaab0b",
};

constexpr std::string_view kPixelArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 432 26" preserveAspectRatio="none" width="576" height="35">
<rect x="0" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="0" y="10" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="9" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="9" y="10" width="7.5" height="7" fill="#f2cccc"/>
<rect x="18" y="2" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="18" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="27" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="36" y="18" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="45" y="2" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="45" y="18" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="54" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="63" y="2" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="63" y="18" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="72" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="81" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="81" y="10" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="90" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="108" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="117" y="10" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="126" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="144" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="153" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="153" y="18" width="7.5" height="7" fill="#f2cccc"/>
<rect x="162" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="171" y="2" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="171" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="180" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="180" y="10" width="7.5" height="7" fill="#f2cccc"/>
<rect x="189" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="198" y="2" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="198" y="10" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="207" y="2" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="207" y="10" width="7.5" height="7" fill="#f2cccc"/>
<rect x="216" y="2" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="225" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="225" y="10" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="234" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="243" y="2" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="243" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="252" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="261" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="261" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="270" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="270" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="279" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="279" y="10" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="288" y="18" width="7.5" height="7" fill="#f2cccc"/>
<rect x="297" y="2" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="306" y="2" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="306" y="18" width="7.5" height="7" fill="#f2cccc"/>
<rect x="315" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="324" y="2" width="7.5" height="7" fill="#f6dfb4"/>
<rect x="324" y="18" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="333" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="333" y="10" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="333" y="18" width="7.5" height="7" fill="#f2cccc"/>
<rect x="342" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="351" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="360" y="2" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="369" y="2" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="369" y="10" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="378" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="387" y="2" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="387" y="10" width="7.5" height="7" fill="#c6dcf1"/>
<rect x="387" y="18" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="396" y="2" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="405" y="2" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="405" y="10" width="7.5" height="7" fill="#f2cccc"/>
<rect x="414" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="414" y="10" width="7.5" height="7" fill="#c9ebe9"/>
<rect x="414" y="18" width="7.5" height="7" fill="#dcd0ee"/>
<rect x="423" y="2" width="7.5" height="7" fill="#f2cccc"/>
<rect x="423" y="10" width="7.5" height="7" fill="#d6ecc9"/>
<rect x="423" y="18" width="7.5" height="7" fill="#dcd0ee"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPixelDigests = {
    "8c4359fdf6e8d612bfeee1ad42093be319802c3ac136df239db4f59bb552a2f7",
};

constexpr std::string_view kPixelBlendsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 29 354" preserveAspectRatio="none" width="39" height="472">
<rect x="3" y="2" width="11" height="7.6" fill="#c6dcf1"/>
<rect x="15" y="2" width="11" height="7.6" fill="#c6dcf1" fill-opacity="0.6"/>
<rect x="3" y="10.8" width="11" height="7.6" fill="#c7dded"/>
<rect x="3" y="19.6" width="11" height="7.6" fill="#c8dfe9"/>
<rect x="15" y="19.6" width="11" height="7.6" fill="#c8dfe9" fill-opacity="0.6"/>
<rect x="3" y="28.4" width="11" height="7.6" fill="#c9e0e5"/>
<rect x="15" y="28.4" width="11" height="7.6" fill="#c9e0e5" fill-opacity="0.6"/>
<rect x="3" y="37.2" width="11" height="7.6" fill="#cae2e1"/>
<rect x="3" y="46" width="11" height="7.6" fill="#cbe3dd"/>
<rect x="15" y="46" width="11" height="7.6" fill="#cbe3dd" fill-opacity="0.6"/>
<rect x="3" y="54.8" width="11" height="7.6" fill="#cce5d9"/>
<rect x="15" y="54.8" width="11" height="7.6" fill="#cce5d9" fill-opacity="0.6"/>
<rect x="3" y="63.6" width="11" height="7.6" fill="#cde6d5"/>
<rect x="3" y="72.4" width="11" height="7.6" fill="#cfe7d3"/>
<rect x="15" y="72.4" width="11" height="7.6" fill="#cfe7d3" fill-opacity="0.6"/>
<rect x="3" y="81.2" width="11" height="7.6" fill="#d0e8d1"/>
<rect x="15" y="81.2" width="11" height="7.6" fill="#d0e8d1" fill-opacity="0.6"/>
<rect x="3" y="90" width="11" height="7.6" fill="#d1e9cf"/>
<rect x="3" y="98.8" width="11" height="7.6" fill="#d3eacd"/>
<rect x="15" y="98.8" width="11" height="7.6" fill="#d3eacd" fill-opacity="0.6"/>
<rect x="3" y="107.6" width="11" height="7.6" fill="#d4ebcb"/>
<rect x="15" y="107.6" width="11" height="7.6" fill="#d4ebcb" fill-opacity="0.6"/>
<rect x="3" y="116.4" width="11" height="7.6" fill="#d6ecc9"/>
<rect x="3" y="125.2" width="11" height="7.6" fill="#daeac7"/>
<rect x="15" y="125.2" width="11" height="7.6" fill="#daeac7" fill-opacity="0.6"/>
<rect x="3" y="134" width="11" height="7.6" fill="#dee9c5"/>
<rect x="15" y="134" width="11" height="7.6" fill="#dee9c5" fill-opacity="0.6"/>
<rect x="3" y="142.8" width="11" height="7.6" fill="#e2e8c3"/>
<rect x="3" y="151.6" width="11" height="7.6" fill="#e6e7c2"/>
<rect x="15" y="151.6" width="11" height="7.6" fill="#e6e7c2" fill-opacity="0.6"/>
<rect x="3" y="160.4" width="11" height="7.6" fill="#eae5c0"/>
<rect x="15" y="160.4" width="11" height="7.6" fill="#eae5c0" fill-opacity="0.6"/>
<rect x="3" y="169.2" width="11" height="7.6" fill="#eee4be"/>
<rect x="3" y="178" width="11" height="7.6" fill="#f0e2be"/>
<rect x="15" y="178" width="11" height="7.6" fill="#f0e2be" fill-opacity="0.6"/>
<rect x="3" y="186.8" width="11" height="7.6" fill="#f1e0bf"/>
<rect x="15" y="186.8" width="11" height="7.6" fill="#f1e0bf" fill-opacity="0.6"/>
<rect x="3" y="195.6" width="11" height="7.6" fill="#f2dec0"/>
<rect x="3" y="204.4" width="11" height="7.6" fill="#f3dcc1"/>
<rect x="15" y="204.4" width="11" height="7.6" fill="#f3dcc1" fill-opacity="0.6"/>
<rect x="3" y="213.2" width="11" height="7.6" fill="#f4dac2"/>
<rect x="15" y="213.2" width="11" height="7.6" fill="#f4dac2" fill-opacity="0.6"/>
<rect x="3" y="222" width="11" height="7.6" fill="#f5d8c3"/>
<rect x="3" y="230.8" width="11" height="7.6" fill="#f6d6c4"/>
<rect x="15" y="230.8" width="11" height="7.6" fill="#f6d6c4" fill-opacity="0.6"/>
<rect x="3" y="239.6" width="11" height="7.6" fill="#f4d4c8"/>
<rect x="15" y="239.6" width="11" height="7.6" fill="#f4d4c8" fill-opacity="0.6"/>
<rect x="3" y="248.4" width="11" height="7.6" fill="#f2d2cc"/>
<rect x="3" y="257.2" width="11" height="7.6" fill="#f1d1d0"/>
<rect x="15" y="257.2" width="11" height="7.6" fill="#f1d1d0" fill-opacity="0.6"/>
<rect x="3" y="266" width="11" height="7.6" fill="#efcfd5"/>
<rect x="15" y="266" width="11" height="7.6" fill="#efcfd5" fill-opacity="0.6"/>
<rect x="3" y="274.8" width="11" height="7.6" fill="#eeced9"/>
<rect x="3" y="283.6" width="11" height="7.6" fill="#ecccdd"/>
<rect x="15" y="283.6" width="11" height="7.6" fill="#ecccdd" fill-opacity="0.6"/>
<rect x="3" y="292.4" width="11" height="7.6" fill="#eacce1"/>
<rect x="15" y="292.4" width="11" height="7.6" fill="#eacce1" fill-opacity="0.6"/>
<rect x="3" y="301.2" width="11" height="7.6" fill="#e7cce3"/>
<rect x="3" y="310" width="11" height="7.6" fill="#e4cde5"/>
<rect x="15" y="310" width="11" height="7.6" fill="#e4cde5" fill-opacity="0.6"/>
<rect x="3" y="318.8" width="11" height="7.6" fill="#e1cee7"/>
<rect x="15" y="318.8" width="11" height="7.6" fill="#e1cee7" fill-opacity="0.6"/>
<rect x="3" y="327.6" width="11" height="7.6" fill="#decee9"/>
<rect x="3" y="336.4" width="11" height="7.6" fill="#dbcfeb"/>
<rect x="15" y="336.4" width="11" height="7.6" fill="#dbcfeb" fill-opacity="0.6"/>
<rect x="3" y="345.2" width="11" height="7.6" fill="#d8d0ee"/>
<rect x="15" y="345.2" width="11" height="7.6" fill="#d8d0ee" fill-opacity="0.6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPixelBlendsDigests = {
    "b50af7c2dbc8b8c02853d3045edb118147f9d1badb4a81681d7aabf9b9b7dfc1",
};

constexpr std::string_view kPlainAndSimpleArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="18" y="18" width="576" height="756" fill="none" stroke="#d6dbe0" stroke-width="1.5"/>
<rect x="24" y="24" width="564" height="744" fill="none" stroke="#e6e9ec" stroke-width="0.8"/>
<line x1="48" y1="96" x2="564" y2="96" stroke="#c9d0d7" stroke-width="2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPlainAndSimpleDigests = {
    "c11826df7bb01bea2a236fad485f76129f592e2a31dbfa422eb8c57e7a726c3d",
};

constexpr std::string_view kPurpleCloudsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 614 164" preserveAspectRatio="none" width="818" height="218.3">
<defs><linearGradient id="kdusk" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#e4d9f2"/><stop offset="0.8" stop-color="#f3eefa"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>
<rect x="0" y="0" width="614" height="164" fill="url(#kdusk)"/>
<path d="M10,58.9 A21.6,21.6 0 0 1 43.6,37.3 A28.8,28.8 0 0 1 91.6,31.9 A21.6,21.6 0 0 1 124,45.4 A14.4,14.4 0 0 1 130,58.9Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<path d="M155,93.6 A27,27 0 0 1 197,66.6 A36,36 0 0 1 257,59.9 A27,27 0 0 1 297.5,76.8 A18,18 0 0 1 305,93.6Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<path d="M345,53.3 A19.8,19.8 0 0 1 375.8,33.5 A26.4,26.4 0 0 1 419.8,28.6 A19.8,19.8 0 0 1 449.5,41 A13.2,13.2 0 0 1 455,53.3Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<path d="M470,96 A25.2,25.2 0 0 1 509.2,70.8 A33.6,33.6 0 0 1 565.2,64.5 A25.2,25.2 0 0 1 603,80.3 A16.8,16.8 0 0 1 610,96Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<path d="M95,124.2 A16.2,16.2 0 0 1 120.2,108 A21.6,21.6 0 0 1 156.2,103.9 A16.2,16.2 0 0 1 180.5,114 A10.8,10.8 0 0 1 185,124.2Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<path d="M430,132.6 A14.4,14.4 0 0 1 452.4,118.2 A19.2,19.2 0 0 1 484.4,114.6 A14.4,14.4 0 0 1 506,123.6 A9.6,9.6 0 0 1 510,132.6Z" fill="#ffffff" fill-opacity="0.9" stroke="#d8c9ec" stroke-width="1.2"/>
<rect x="0" y="156" width="614" height="2" fill="#d2c2e8"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPurpleCloudsDigests = {
    "df919f75326c82420f9755a1a556b24e3d470ed35cea744d1806e4ff905e73b4",
};

constexpr std::string_view kPushpinsCornerArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 162 112" preserveAspectRatio="none" width="216" height="149.2">
<rect x="30" y="26" width="150" height="100" fill="#fffdf6" stroke="#e3dccb" stroke-width="1.5" transform="rotate(-4 100 70)"/>
<rect x="10" y="48" width="120" height="80" fill="#f7fbff" stroke="#d9e3ee" stroke-width="1.5" transform="rotate(5 70 90)"/>
<line x1="58" y1="30" x2="68.5" y2="57" stroke="#9a9a9a" stroke-width="2.1" stroke-linecap="round"/>
<ellipse cx="58" cy="30" rx="9.6" ry="6.6" fill="#e4ded3"/>
<circle cx="56.5" cy="26.4" r="9" fill="#f3b9b9"/>
<circle cx="53.8" cy="23.4" r="2.7" fill="#ffffff" fill-opacity="0.7"/>
<line x1="118" y1="54" x2="127.1" y2="77.4" stroke="#9a9a9a" stroke-width="1.8" stroke-linecap="round"/>
<ellipse cx="118" cy="54" rx="8.3" ry="5.7" fill="#e4ded3"/>
<circle cx="116.7" cy="50.9" r="7.8" fill="#b9d3f3"/>
<circle cx="114.4" cy="48.3" r="2.3" fill="#ffffff" fill-opacity="0.7"/>
<line x1="32" y1="70" x2="39.7" y2="89.8" stroke="#9a9a9a" stroke-width="1.5" stroke-linecap="round"/>
<ellipse cx="32" cy="70" rx="7" ry="4.8" fill="#e4ded3"/>
<circle cx="30.9" cy="67.4" r="6.6" fill="#c5e6b8"/>
<circle cx="28.9" cy="65.2" r="2" fill="#ffffff" fill-opacity="0.7"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kPushpinsCornerDigests = {
    "b86be0bb88804ab88601f9c049a7c5f8f41430a53f8fab0a202acbce6cc9168a",
};

constexpr std::string_view kRainbowArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<path d="M362,802 A250,250 0 0 1 862,802" fill="none" stroke="#f4c4c4" stroke-width="16"/>
<path d="M378,802 A234,234 0 0 1 846,802" fill="none" stroke="#f7dab8" stroke-width="16"/>
<path d="M394,802 A218,218 0 0 1 830,802" fill="none" stroke="#f6edb8" stroke-width="16"/>
<path d="M410,802 A202,202 0 0 1 814,802" fill="none" stroke="#cfe8c4" stroke-width="16"/>
<path d="M426,802 A186,186 0 0 1 798,802" fill="none" stroke="#c4dcf2" stroke-width="16"/>
<path d="M442,802 A170,170 0 0 1 782,802" fill="none" stroke="#d9cdee" stroke-width="16"/>
<path d="M-150,-10 A150,150 0 0 1 150,-10" fill="none" stroke="#f4c4c4" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M-138,-10 A138,138 0 0 1 138,-10" fill="none" stroke="#f7dab8" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M-126,-10 A126,126 0 0 1 126,-10" fill="none" stroke="#f6edb8" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M-114,-10 A114,114 0 0 1 114,-10" fill="none" stroke="#cfe8c4" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M-102,-10 A102,102 0 0 1 102,-10" fill="none" stroke="#c4dcf2" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M-90,-10 A90,90 0 0 1 90,-10" fill="none" stroke="#d9cdee" stroke-width="12" transform="scale(1,-1) translate(0,-0)"/>
<path d="M352,788.9 A21.6,21.6 0 0 1 385.6,767.3 A28.8,28.8 0 0 1 433.6,761.9 A21.6,21.6 0 0 1 466,775.4 A14.4,14.4 0 0 1 472,788.9Z" fill="#ffffff" stroke="#e3e8ee" stroke-width="1"/>
<path d="M527,788.2 A16.2,16.2 0 0 1 552.2,772 A21.6,21.6 0 0 1 588.2,767.9 A16.2,16.2 0 0 1 612.5,778 A10.8,10.8 0 0 1 617,788.2Z" fill="#ffffff" stroke="#e3e8ee" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kRainbowDigests = {
    "cd4a9aa9a0ed9beff767360c9e49a7b27a8beb89e913f024d1c155863e8e8143",
};

constexpr std::string_view kRainbowBorderArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 29 399" preserveAspectRatio="none" width="39" height="532">
<rect x="0" y="0" width="4.8" height="399" fill="#f4c4c4"/>
<rect x="4.8" y="0" width="4.8" height="399" fill="#f7dab8"/>
<rect x="9.7" y="0" width="4.8" height="399" fill="#f6edb8"/>
<rect x="14.5" y="0" width="4.8" height="399" fill="#cfe8c4"/>
<rect x="19.3" y="0" width="4.8" height="399" fill="#c4dcf2"/>
<rect x="24.2" y="0" width="4.8" height="399" fill="#d9cdee"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kRainbowBorderDigests = {
    "19692dcb61dfc8bcb28d80adac87a9a4305be905301a9064bece0cf9a4059bdc",
};

constexpr std::string_view kRainbowMiniBorderArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 24 368" preserveAspectRatio="none" width="32" height="491">
<rect x="4" y="0" width="2.2" height="368" fill="#f4c4c4"/>
<rect x="7" y="0" width="2.2" height="368" fill="#f7dab8"/>
<rect x="10" y="0" width="2.2" height="368" fill="#f6edb8"/>
<rect x="13" y="0" width="2.2" height="368" fill="#cfe8c4"/>
<rect x="16" y="0" width="2.2" height="368" fill="#c4dcf2"/>
<rect x="19" y="0" width="2.2" height="368" fill="#d9cdee"/>
<rect x="3" y="20" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="66" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="112" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="158" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="204" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="250" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="296" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
<rect x="3" y="342" width="20" height="6" fill="#ffffff" fill-opacity="0.6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kRainbowMiniBorderDigests = {
    "deeb671afa7112255f5f29c0475e8a1fbbdef363aae3e2457e1d9ea2d67354bb",
};

constexpr std::string_view kRecipeArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="20" y="20" width="572" height="752" fill="#fffdf8" stroke="#ead9c4" stroke-width="3" rx="14"/>
<rect x="20" y="20" width="572" height="96" fill="#fbeee0" rx="14"/>
<rect x="20" y="100" width="572" height="16" fill="#fbeee0"/>
<rect x="20" y="116" width="572" height="3" fill="#ecc9a6"/>
<path d="M44,160H568M44,188H568M44,216H568M44,244H568M44,272H568M44,300H568M44,328H568M44,356H568M44,384H568M44,412H568M44,440H568M44,468H568M44,496H568M44,524H568M44,552H568M44,580H568M44,608H568M44,636H568M44,664H568M44,692H568M44,720H568M44,748H568" fill="none" stroke="#f0e3d2" stroke-width="1.2"/>
<line x1="44" y1="360" x2="568" y2="360" stroke="#ecd2b6" stroke-width="2"/>
<g transform="translate(520,68) rotate(-30)" fill="none" stroke="#dcc0a0" stroke-width="2"><ellipse cx="0" cy="-18" rx="10" ry="22" fill="none"/><ellipse cx="0" cy="-18" rx="4" ry="22" fill="none"/><line x1="0" y1="4" x2="0" y2="34" stroke="#dcc0a0" stroke-width="4"/></g>
<g transform="translate(470,68) rotate(25)"><ellipse cx="0" cy="-22" rx="9" ry="14" fill="#efdcc5"/><rect x="-2" y="-8" width="4" height="40" fill="#efdcc5" rx="2"/></g>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kRecipeDigests = {
    "cea1ab2ee3b7b160d523802e84bf461978e2585be323695a562e588dcb9d7dec",
};

constexpr std::string_view kRedAndBlackMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 12 485" preserveAspectRatio="none" width="16" height="646">
<rect x="2" y="0" width="3" height="485" fill="#e8a8a8"/>
<rect x="7.5" y="0" width="1.5" height="485" fill="#8c8c8c"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kRedAndBlackMarginDigests = {
    "494c6a9a02f30e9bc1822e6fd3f67445ee6163a4edde3d68ec9a98700ad3fbd3",
};

constexpr std::string_view kSideStripesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 40 848" preserveAspectRatio="none" width="53.6" height="1131">
<rect x="0" y="0" width="8" height="848" fill="#d9e4ee"/>
<rect x="11" y="0" width="5" height="848" fill="#c6d6e6"/>
<rect x="18" y="0" width="3" height="848" fill="#e6c9c9"/>
<rect x="24" y="0" width="10" height="848" fill="#e8eef4"/>
<rect x="36" y="0" width="1.5" height="848" fill="#c6d6e6"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kSideStripesDigests = {
    "5ae6940088eb2cc5916e1de904b59485c17a2d0c1c02f5eb2ada86578a8f24b7",
};

constexpr std::string_view kSmallPushPinsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="30" y="50" width="552" height="712" fill="#fffefa" stroke="#e6e1d6" stroke-width="1.5"/>
<rect x="34" y="54" width="552" height="712" fill="none" stroke="#f0ece4" stroke-width="3"/>
<line x1="50" y1="62" x2="57" y2="80" stroke="#9a9a9a" stroke-width="1.4" stroke-linecap="round"/>
<ellipse cx="50" cy="62" rx="6.4" ry="4.4" fill="#e4ded3"/>
<circle cx="49" cy="59.6" r="6" fill="#f3b9b9"/>
<circle cx="47.2" cy="57.6" r="1.8" fill="#ffffff" fill-opacity="0.7"/>
<line x1="562" y1="62" x2="569" y2="80" stroke="#9a9a9a" stroke-width="1.4" stroke-linecap="round"/>
<ellipse cx="562" cy="62" rx="6.4" ry="4.4" fill="#e4ded3"/>
<circle cx="561" cy="59.6" r="6" fill="#b9d3f3"/>
<circle cx="559.2" cy="57.6" r="1.8" fill="#ffffff" fill-opacity="0.7"/>
<line x1="50" y1="748" x2="57" y2="766" stroke="#9a9a9a" stroke-width="1.4" stroke-linecap="round"/>
<ellipse cx="50" cy="748" rx="6.4" ry="4.4" fill="#e4ded3"/>
<circle cx="49" cy="745.6" r="6" fill="#c5e6b8"/>
<circle cx="47.2" cy="743.6" r="1.8" fill="#ffffff" fill-opacity="0.7"/>
<line x1="562" y1="748" x2="569" y2="766" stroke="#9a9a9a" stroke-width="1.4" stroke-linecap="round"/>
<ellipse cx="562" cy="748" rx="6.4" ry="4.4" fill="#e4ded3"/>
<circle cx="561" cy="745.6" r="6" fill="#f3deb0"/>
<circle cx="559.2" cy="743.6" r="1.8" fill="#ffffff" fill-opacity="0.7"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kSmallPushPinsDigests = {
    "cbb0a37857b0f5ac6658aff1ea18f0b6affaa63a089e5f38bf6bece2397f59e4",
};

constexpr std::string_view kSparksArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<path d="M94.6,30.4 Q97.3,42.6 109.5,45.3 Q97.3,48 94.6,60.2 Q91.9,48 79.7,45.3 Q91.9,42.6 94.6,30.4Z" fill="#f8ecc6"/>
<path d="M135.4,51.5 Q136.3,55.5 140.3,56.4 Q136.3,57.3 135.4,61.3 Q134.5,57.3 130.4,56.4 Q134.5,55.5 135.4,51.5Z" fill="#f3d1dc"/>
<path d="M65.2,101.5 Q66.6,107.8 72.9,109.2 Q66.6,110.6 65.2,116.9 Q63.9,110.6 57.6,109.2 Q63.9,107.8 65.2,101.5Z" fill="#f6e2a4"/>
<path d="M52.3,96.9 Q54.9,108.8 66.7,111.4 Q54.9,114 52.3,125.9 Q49.7,114 37.8,111.4 Q49.7,108.8 52.3,96.9Z" fill="#cfe0f4"/>
<path d="M54.6,77.5 Q55.4,81.1 59,81.9 Q55.4,82.7 54.6,86.3 Q53.8,82.7 50.3,81.9 Q53.8,81.1 54.6,77.5Z" fill="#f6e2a4"/>
<path d="M183.4,102.6 Q185.7,112.9 196,115.2 Q185.7,117.5 183.4,127.8 Q181.2,117.5 170.8,115.2 Q181.2,112.9 183.4,102.6Z" fill="#f3d1dc"/>
<path d="M155,67.5 Q156.6,75 164.1,76.7 Q156.6,78.3 155,85.9 Q153.3,78.3 145.8,76.7 Q153.3,75 155,67.5Z" fill="#cfe0f4"/>
<path d="M102.6,20 Q105.2,32.1 117.4,34.7 Q105.2,37.4 102.6,49.5 Q99.9,37.4 87.8,34.7 Q99.9,32.1 102.6,20Z" fill="#f6e2a4"/>
<path d="M199.6,71.9 Q201.9,82.5 212.6,84.9 Q201.9,87.2 199.6,97.9 Q197.2,87.2 186.6,84.9 Q197.2,82.5 199.6,71.9Z" fill="#f6e2a4"/>
<path d="M423.9,764.3 Q425,769.3 430,770.4 Q425,771.5 423.9,776.4 Q422.8,771.5 417.9,770.4 Q422.8,769.3 423.9,764.3Z" fill="#f6e2a4"/>
<path d="M587,698.1 Q588.6,705.6 596.2,707.3 Q588.6,709 587,716.6 Q585.3,709 577.7,707.3 Q585.3,705.6 587,698.1Z" fill="#cfe0f4"/>
<path d="M431,657.1 Q432.6,664.6 440.1,666.2 Q432.6,667.8 431,675.3 Q429.4,667.8 421.9,666.2 Q429.4,664.6 431,657.1Z" fill="#cfe0f4"/>
<path d="M597.3,735.9 Q599.5,745.8 609.5,748 Q599.5,750.2 597.3,760.2 Q595.2,750.2 585.2,748 Q595.2,745.8 597.3,735.9Z" fill="#f6e2a4"/>
<path d="M456.1,671.4 Q458.9,684.2 471.7,687.1 Q458.9,689.9 456.1,702.7 Q453.3,689.9 440.5,687.1 Q453.3,684.2 456.1,671.4Z" fill="#f8ecc6"/>
<path d="M448.6,746 Q451.2,757.7 462.9,760.3 Q451.2,762.8 448.6,774.5 Q446.1,762.8 434.4,760.3 Q446.1,757.7 448.6,746Z" fill="#cfe0f4"/>
<path d="M458.6,737.9 Q460.8,747.9 470.8,750 Q460.8,752.2 458.6,762.2 Q456.4,752.2 446.5,750 Q456.4,747.9 458.6,737.9Z" fill="#f3d1dc"/>
<path d="M473.1,660.1 Q475.7,672 487.5,674.6 Q475.7,677.2 473.1,689 Q470.5,677.2 458.6,674.6 Q470.5,672 473.1,660.1Z" fill="#f8ecc6"/>
<path d="M444.1,697.8 Q445.1,702.3 449.7,703.3 Q445.1,704.3 444.1,708.9 Q443.1,704.3 438.6,703.3 Q443.1,702.3 444.1,697.8Z" fill="#f6e2a4"/>
<path d="M534.1,4 Q535.8,11.3 543.1,12.9 Q535.8,14.6 534.1,21.9 Q532.5,14.6 525.2,12.9 Q532.5,11.3 534.1,4Z" fill="#f3d1dc"/>
<path d="M574.5,68.4 Q577,79.5 588.1,82 Q577,84.4 574.5,95.6 Q572.1,84.4 560.9,82 Q572.1,79.5 574.5,68.4Z" fill="#cfe0f4"/>
<path d="M483.2,70 Q484,73.6 487.6,74.4 Q484,75.2 483.2,78.8 Q482.4,75.2 478.9,74.4 Q482.4,73.6 483.2,70Z" fill="#cfe0f4"/>
<path d="M571.1,52.4 Q571.9,55.8 575.3,56.5 Q571.9,57.3 571.1,60.7 Q570.4,57.3 567,56.5 Q570.4,55.8 571.1,52.4Z" fill="#f8ecc6"/>
<path d="M531.5,2.7 Q533.7,12.8 543.8,15 Q533.7,17.3 531.5,27.4 Q529.3,17.3 519.1,15 Q529.3,12.8 531.5,2.7Z" fill="#f8ecc6"/>
<path d="M517.6,82 Q518.9,87.6 524.4,88.8 Q518.9,90 517.6,95.6 Q516.4,90 510.8,88.8 Q516.4,87.6 517.6,82Z" fill="#f8ecc6"/>
<path d="M503.5,29.7 Q505.1,36.6 512,38.2 Q505.1,39.7 503.5,46.6 Q502,39.7 495.1,38.2 Q502,36.6 503.5,29.7Z" fill="#f6e2a4"/>
<path d="M588.9,54.5 Q590.3,60.7 596.6,62.1 Q590.3,63.5 588.9,69.7 Q587.6,63.5 581.3,62.1 Q587.6,60.7 588.9,54.5Z" fill="#f3d1dc"/>
<path d="M523.4,3.6 Q525.3,12.3 534,14.2 Q525.3,16.1 523.4,24.8 Q521.5,16.1 512.8,14.2 Q521.5,12.3 523.4,3.6Z" fill="#f8ecc6"/>
<path d="M16.1,751.6 Q18.7,763.4 30.5,766 Q18.7,768.6 16.1,780.5 Q13.5,768.6 1.7,766 Q13.5,763.4 16.1,751.6Z" fill="#cfe0f4"/>
<path d="M55.3,725.8 Q57.6,736.3 68.1,738.6 Q57.6,740.9 55.3,751.3 Q53,740.9 42.5,738.6 Q53,736.3 55.3,725.8Z" fill="#f8ecc6"/>
<path d="M53.7,707.1 Q54.4,710.5 57.8,711.3 Q54.4,712 53.7,715.4 Q52.9,712 49.5,711.3 Q52.9,710.5 53.7,707.1Z" fill="#cfe0f4"/>
<path d="M35.9,759 Q37.5,766.5 45,768.1 Q37.5,769.7 35.9,777.2 Q34.3,769.7 26.8,768.1 Q34.3,766.5 35.9,759Z" fill="#f6e2a4"/>
<path d="M93,741.1 Q95.9,754 108.8,756.8 Q95.9,759.6 93,772.5 Q90.2,759.6 77.3,756.8 Q90.2,754 93,741.1Z" fill="#f8ecc6"/>
<path d="M13.9,720.9 Q15.3,727.3 21.7,728.7 Q15.3,730.1 13.9,736.5 Q12.5,730.1 6.1,728.7 Q12.5,727.3 13.9,720.9Z" fill="#f8ecc6"/>
<path d="M77.9,691.1 Q80,700.4 89.3,702.4 Q80,704.5 77.9,713.8 Q75.9,704.5 66.6,702.4 Q75.9,700.4 77.9,691.1Z" fill="#f8ecc6"/>
<path d="M113.8,705.1 Q115.3,711.8 122,713.3 Q115.3,714.8 113.8,721.5 Q112.3,714.8 105.6,713.3 Q112.3,711.8 113.8,705.1Z" fill="#cfe0f4"/>
<path d="M33.7,694.1 Q36,704.5 46.4,706.8 Q36,709.1 33.7,719.5 Q31.4,709.1 21,706.8 Q31.4,704.5 33.7,694.1Z" fill="#f6e2a4"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kSparksDigests = {
    "5d59d713671d82393c5eb88ae0f3ffb4763467a1a75de22f006087e22539a4e5",
};

constexpr std::string_view kStarsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 62 342" preserveAspectRatio="none" width="82.4" height="456">
<polygon points="22,3 25.8,12.7 36.3,13.4 28.2,20 30.8,30.1 22,24.5 13.2,30.1 15.8,20 7.7,13.4 18.2,12.7" fill="#f6e0a0"/>
<polygon points="41.9,37.1 43.7,45.3 51.9,47.1 44.6,51.4 45.4,59.7 39.2,54.1 31.5,57.5 34.9,49.8 29.3,43.6 37.6,44.4" fill="#f3cfd8"/>
<polygon points="24.8,71.4 25.2,77.7 31,80 25.2,82.3 24.8,88.6 20.8,83.7 14.7,85.3 18.1,80 14.7,74.7 20.8,76.3" fill="#cddff3"/>
<polygon points="46.8,97.6 45.8,108 54.8,113.3 44.6,115.6 42.3,125.8 37,116.8 26.6,117.8 33.6,110 29.4,100.4 39,104.6" fill="#d8ecc8"/>
<polygon points="29.1,132.3 26.9,140.4 33.4,145.7 25.1,146.2 22,154 18.9,146.2 10.6,145.7 17.1,140.4 14.9,132.3 22,136.8" fill="#f6e0a0"/>
<polygon points="46.4,166.6 43.9,172.4 48,177.1 41.8,176.5 38.6,181.9 37.2,175.8 31.1,174.4 36.5,171.2 35.9,165 40.6,169.1" fill="#f3cfd8"/>
<polygon points="34.1,195.2 28.5,204 34.1,212.8 24,210.2 17.4,218.3 16.7,207.8 7,204 16.7,200.2 17.4,189.7 24,197.8" fill="#cddff3"/>
<polygon points="50.7,229.6 45.1,235.8 48.5,243.5 40.8,240.1 34.6,245.7 35.4,237.4 28.1,233.1 36.3,231.3 38.1,223.1 42.4,230.4" fill="#d8ecc8"/>
<polygon points="30.6,263.2 25.7,267.2 27.3,273.3 22,269.9 16.7,273.3 18.3,267.2 13.4,263.2 19.7,262.8 22,257 24.3,262.8" fill="#f6e0a0"/>
<polygon points="54.8,294.7 45.8,300 46.8,310.4 39,303.4 29.4,307.6 33.6,298 26.6,290.2 37,291.2 42.3,282.2 44.6,292.4" fill="#f3cfd8"/>
<polygon points="34,328 26.2,331.1 25.7,339.4 20.4,332.9 12.3,335.1 16.8,328 12.3,320.9 20.4,323.1 25.7,316.6 26.2,324.9" fill="#cddff3"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kStarsDigests = {
    "1cad447407f9941f490b14c7682b9f5d079e568a23b143afed1fafc415b6795c",
};

constexpr std::string_view kSwirlsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 56 366" preserveAspectRatio="none" width="75" height="488.4">
<path d="M37.7,22 L35.6,29 L31.1,34.3 L24.9,37.2 L18.4,37.3 L12.6,34.9 L8.4,30.4 L6.6,24.9 L7.1,19.3 L9.8,14.6 L14,11.6 L18.8,10.6 L23.4,11.7 L26.9,14.3 L28.9,18 L29.2,22 L27.9,25.5 L25.4,28 L22.3,29.1 L19.3,28.9 L16.8,27.5 L15.3,25.4 L14.9,23.1 L15.5,21 L16.7,19.6 L18.2,19 L19.7,19.1 L20.7,19.7 L21.2,20.7 L21.1,21.5 L20.7,22" fill="none" stroke="#c9dcf2" stroke-width="3" stroke-linecap="round"/>
<path d="M42,78.6 L34.8,79.1 L28.2,76.6 L23.4,71.8 L21,65.7 L21.4,59.4 L24.2,54 L28.7,50.4 L34.2,49 L39.5,49.9 L43.7,52.8 L46.3,57 L46.9,61.6 L45.6,65.9 L42.8,69 L39.1,70.6 L35.4,70.6 L32.2,69.1 L30.1,66.6 L29.3,63.7 L29.7,60.9 L31.2,58.8 L33.2,57.6 L35.4,57.4 L37.1,58.1 L38.3,59.3 L38.6,60.7 L38.4,61.9 L37.7,62.7 L36.9,62.9 L36.2,62.6" fill="none" stroke="#e6cfe9" stroke-width="3" stroke-linecap="round"/>
<path d="M6.5,113.4 L3.5,106.7 L3.6,99.7 L6.4,93.5 L11.4,89.2 L17.4,87.4 L23.5,88.1 L28.4,91.2 L31.6,95.8 L32.5,101.1 L31.3,106.1 L28.2,110 L24.1,112.1 L19.6,112.3 L15.7,110.8 L13,107.9 L11.7,104.4 L12,100.9 L13.7,98 L16.1,96.3 L18.9,95.7 L21.4,96.4 L23.2,97.9 L24.1,99.8 L24.1,101.7 L23.3,103.2 L22.1,104 L20.9,104.2 L19.9,103.8 L19.5,103.1 L19.5,102.4" fill="none" stroke="#cde8d3" stroke-width="3" stroke-linecap="round"/>
<path d="M20.7,133.2 L25.9,128.2 L32.6,125.8 L39.3,126.4 L45.1,129.5 L48.9,134.6 L50.2,140.5 L49,146.2 L45.8,150.8 L41.1,153.5 L36,154 L31.3,152.5 L27.9,149.3 L26.2,145.2 L26.3,141 L28,137.4 L30.9,135 L34.3,134.1 L37.6,134.7 L40.1,136.4 L41.5,138.8 L41.7,141.4 L41,143.6 L39.5,145.1 L37.7,145.7 L36,145.5 L34.8,144.7 L34.2,143.6 L34.3,142.6 L34.8,141.9 L35.4,141.7" fill="none" stroke="#f2dcc0" stroke-width="3" stroke-linecap="round"/>
<path d="M23.1,164.6 L29.6,167.8 L34,173.2 L35.8,179.8 L34.8,186.2 L31.4,191.5 L26.3,194.8 L20.5,195.7 L15.1,194.2 L11,190.7 L8.7,186.1 L8.6,181.2 L10.4,176.9 L13.7,173.9 L17.6,172.5 L21.6,173 L24.8,174.9 L26.8,177.7 L27.4,181 L26.6,183.9 L24.9,186.1 L22.5,187.2 L20.2,187.2 L18.3,186.3 L17.1,184.8 L16.7,183.2 L17.1,181.8 L17.9,180.9 L18.9,180.6 L19.7,180.8 L20.1,181.3" fill="none" stroke="#c9dcf2" stroke-width="3" stroke-linecap="round"/>
<path d="M53.4,218.9 L52.6,226.1 L49,232.2 L43.5,236.1 L37.1,237.4 L30.9,236 L26.1,232.3 L23.3,227.1 L22.9,221.5 L24.7,216.5 L28.3,212.8 L32.8,211 L37.5,211.2 L41.5,213.3 L44.1,216.5 L45,220.4 L44.4,224.1 L42.3,227 L39.5,228.6 L36.5,228.9 L33.8,228 L32,226.2 L31.2,224 L31.4,221.8 L32.3,220.2 L33.7,219.3 L35.2,219.2 L36.3,219.6 L37,220.5 L37,221.3 L36.7,221.9" fill="none" stroke="#e6cfe9" stroke-width="3" stroke-linecap="round"/>
<path d="M28.8,277.3 L21.8,279 L14.9,277.7 L9.3,273.9 L5.9,268.3 L5.2,262 L7,256.2 L10.8,251.8 L15.9,249.5 L21.3,249.5 L26,251.6 L29.3,255.3 L30.6,259.7 L30.1,264.1 L27.9,267.7 L24.6,270 L20.9,270.6 L17.5,269.7 L15,267.6 L13.7,264.8 L13.7,262 L14.7,259.6 L16.5,258.1 L18.6,257.6 L20.4,257.9 L21.8,259 L22.4,260.3 L22.3,261.5 L21.8,262.4 L21,262.7 L20.3,262.6" fill="none" stroke="#cde8d3" stroke-width="3" stroke-linecap="round"/>
<path d="M24.6,315.5 L20.6,309.5 L19.5,302.6 L21.2,296 L25.3,290.9 L30.9,288 L37,287.8 L42.4,289.9 L46.4,293.9 L48.2,299 L47.8,304.1 L45.5,308.4 L41.8,311.2 L37.4,312.2 L33.3,311.4 L30.1,309 L28.3,305.8 L28,302.3 L29.1,299.2 L31.2,297 L33.8,296 L36.4,296.2 L38.4,297.4 L39.7,299.1 L40,301 L39.5,302.6 L38.4,303.6 L37.3,304 L36.3,303.8 L35.7,303.2 L35.6,302.5" fill="none" stroke="#f2dcc0" stroke-width="3" stroke-linecap="round"/>
<path d="M3.4,336 L7.7,330.1 L13.8,326.7 L20.6,326 L26.8,328.1 L31.4,332.5 L33.7,338.1 L33.6,343.9 L31.1,349 L27,352.4 L22.1,353.8 L17.2,353.1 L13.3,350.6 L10.9,346.8 L10.3,342.7 L11.4,338.9 L13.8,336 L17,334.5 L20.3,334.5 L23,335.8 L24.9,337.9 L25.6,340.4 L25.2,342.7 L23.9,344.5 L22.3,345.4 L20.6,345.5 L19.3,344.9 L18.5,343.9 L18.4,342.9 L18.8,342.1 L19.4,341.8" fill="none" stroke="#c9dcf2" stroke-width="3" stroke-linecap="round"/>
</svg>
)svg";
constexpr std::array<std::string_view, 2> kSwirlsDigests = {
    "414388abe70a639e6dfdd47f48862bceadf8369e56f0dbfb8f0b4e76219b53e7",
    "5690869826fa41c5fdfd47a4e756c18afbababce199c6164d418e19957edd5d6",
};

constexpr std::string_view kTilesArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="1.5" y="1.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="35.5" y="1.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="69.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="103.5" y="1.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="137.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="171.5" y="1.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="205.5" y="1.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="239.5" y="1.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="273.5" y="1.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="307.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="341.5" y="1.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="375.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="409.5" y="1.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="443.5" y="1.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="477.5" y="1.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="511.5" y="1.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="545.5" y="1.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="579.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="613.5" y="1.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="759.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="35.5" y="759.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="69.5" y="759.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="103.5" y="759.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="137.5" y="759.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="171.5" y="759.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="205.5" y="759.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="239.5" y="759.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="273.5" y="759.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="307.5" y="759.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="341.5" y="759.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="375.5" y="759.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="409.5" y="759.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="443.5" y="759.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="477.5" y="759.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="511.5" y="759.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="545.5" y="759.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="759.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="613.5" y="759.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="35.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="69.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="1.5" y="103.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="137.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="171.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="205.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="239.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="273.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="307.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="341.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="375.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="409.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="1.5" y="443.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="477.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="1.5" y="511.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="545.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="1.5" y="579.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="613.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="647.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="1.5" y="681.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="1.5" y="715.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="1.5" y="749.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="579.5" y="35.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="579.5" y="69.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="103.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="579.5" y="137.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="171.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="205.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="579.5" y="239.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="579.5" y="273.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="579.5" y="307.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="341.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="375.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="579.5" y="409.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="443.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="579.5" y="477.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="511.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="579.5" y="545.5" width="31" height="31" fill="#f1e0e0" rx="3"/>
<rect x="579.5" y="579.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
<rect x="579.5" y="613.5" width="31" height="31" fill="#dfeaf5" rx="3"/>
<rect x="579.5" y="647.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="579.5" y="681.5" width="31" height="31" fill="#e7e1f1" rx="3"/>
<rect x="579.5" y="715.5" width="31" height="31" fill="#e9f2df" rx="3"/>
<rect x="579.5" y="749.5" width="31" height="31" fill="#f6ecd9" rx="3"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kTilesDigests = {
    "4f6ec6a80d166d0284712598e6369793b38c700ab4c30ea559b8fd9a491ab6a7",
};

constexpr std::string_view kTrianglesTitleMarginArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 12 288" preserveAspectRatio="none" width="15.7" height="384">
<polygon points="1,0 11,10 1,20" fill="#c9dcf2"/>
<polygon points="1,24 11,34 1,44" fill="#f2d6c0"/>
<polygon points="1,48 11,58 1,68" fill="#d3e8c8"/>
<polygon points="1,72 11,82 1,92" fill="#c9dcf2"/>
<polygon points="1,96 11,106 1,116" fill="#f2d6c0"/>
<polygon points="1,120 11,130 1,140" fill="#d3e8c8"/>
<polygon points="1,144 11,154 1,164" fill="#c9dcf2"/>
<polygon points="1,168 11,178 1,188" fill="#f2d6c0"/>
<polygon points="1,192 11,202 1,212" fill="#d3e8c8"/>
<polygon points="1,216 11,226 1,236" fill="#c9dcf2"/>
<polygon points="1,240 11,250 1,260" fill="#f2d6c0"/>
<polygon points="1,264 11,274 1,284" fill="#d3e8c8"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kTrianglesTitleMarginDigests = {
    "6ae572bac0441aca01593e1ab3395a7061da35a620d871cb21606145cff32105",
};

constexpr std::string_view kTrianglesTitleTopArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 274 53" preserveAspectRatio="none" width="365.6" height="70.7">
<polygon points="0,4 12,4 6,16" fill="#c9dcf2"/>
<polygon points="12,4 24,4 18,16" fill="#f2d6c0"/>
<polygon points="18,22 24,32 12,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="24,4 36,4 30,16" fill="#d3e8c8"/>
<polygon points="36,4 48,4 42,16" fill="#e6d6f0"/>
<polygon points="42,22 48,32 36,32" fill="#f2d6c0" fill-opacity="0.7"/>
<polygon points="48,4 60,4 54,16" fill="#c9dcf2"/>
<polygon points="60,4 72,4 66,16" fill="#f2d6c0"/>
<polygon points="66,22 72,32 60,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="72,4 84,4 78,16" fill="#d3e8c8"/>
<polygon points="84,4 96,4 90,16" fill="#e6d6f0"/>
<polygon points="90,22 96,32 84,32" fill="#f2d6c0" fill-opacity="0.7"/>
<polygon points="96,4 108,4 102,16" fill="#c9dcf2"/>
<polygon points="108,4 120,4 114,16" fill="#f2d6c0"/>
<polygon points="114,22 120,32 108,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="120,4 132,4 126,16" fill="#d3e8c8"/>
<polygon points="132,4 144,4 138,16" fill="#e6d6f0"/>
<polygon points="138,22 144,32 132,32" fill="#f2d6c0" fill-opacity="0.7"/>
<polygon points="144,4 156,4 150,16" fill="#c9dcf2"/>
<polygon points="156,4 168,4 162,16" fill="#f2d6c0"/>
<polygon points="162,22 168,32 156,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="168,4 180,4 174,16" fill="#d3e8c8"/>
<polygon points="180,4 192,4 186,16" fill="#e6d6f0"/>
<polygon points="186,22 192,32 180,32" fill="#f2d6c0" fill-opacity="0.7"/>
<polygon points="192,4 204,4 198,16" fill="#c9dcf2"/>
<polygon points="204,4 216,4 210,16" fill="#f2d6c0"/>
<polygon points="210,22 216,32 204,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="216,4 228,4 222,16" fill="#d3e8c8"/>
<polygon points="228,4 240,4 234,16" fill="#e6d6f0"/>
<polygon points="234,22 240,32 228,32" fill="#f2d6c0" fill-opacity="0.7"/>
<polygon points="240,4 252,4 246,16" fill="#c9dcf2"/>
<polygon points="252,4 264,4 258,16" fill="#f2d6c0"/>
<polygon points="258,22 264,32 252,32" fill="#e6d6f0" fill-opacity="0.7"/>
<polygon points="264,4 276,4 270,16" fill="#d3e8c8"/>
<rect x="0" y="44" width="274" height="2" fill="#c9dcf2"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kTrianglesTitleTopDigests = {
    "208460bc92a747596e1771f86c92284a98928d0bf207b7c1e171a1e56cf4acd2",
};

constexpr std::string_view kTulipsArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<rect x="6" y="6" width="600" height="780" fill="none" stroke="#f0e2e6" stroke-width="2"/>
<path d="M36,792 Q26,716 36,670" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M36,786 C57.9,760 61,714.6 56.8,688.2 C42.2,710.6 26.6,753.3 36,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#f6c6cf" stroke="#e9a9b6" stroke-width="1.4" stroke-linejoin="round" transform="translate(36,640)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#e9a9b6" stroke-width="1.2" transform="translate(36,640)"/>
<path d="M86,792 Q76,696 86,630" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M86,786 C98.8,754.5 87.7,710.4 75.5,686.5 C68.6,712.4 67,757.8 86,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#f8dcb0" stroke="#e8c08a" stroke-width="1.4" stroke-linejoin="round" transform="translate(86,600)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#e8c08a" stroke-width="1.2" transform="translate(86,600)"/>
<path d="M136,792 Q126,726 136,690" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M136,786 C157.9,760 161,714.6 156.8,688.2 C142.2,710.6 126.6,753.3 136,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#e2d1f1" stroke="#c9b2e2" stroke-width="1.4" stroke-linejoin="round" transform="translate(136,660)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#c9b2e2" stroke-width="1.2" transform="translate(136,660)"/>
<path d="M190,792 Q180,746 190,730" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M190,786 C202.8,754.5 191.7,710.4 179.5,686.5 C172.6,712.4 171,757.8 190,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#f6c6cf" stroke="#e9a9b6" stroke-width="1.4" stroke-linejoin="round" transform="translate(190,700)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#e9a9b6" stroke-width="1.2" transform="translate(190,700)"/>
<path d="M440,792 Q430,741 440,720" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M440,786 C461.9,760 465,714.6 460.8,688.2 C446.2,710.6 430.6,753.3 440,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#fbe9b0" stroke="#ead38a" stroke-width="1.4" stroke-linejoin="round" transform="translate(440,690)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#ead38a" stroke-width="1.2" transform="translate(440,690)"/>
<path d="M500,792 Q490,711 500,660" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M500,786 C512.8,754.5 501.7,710.4 489.5,686.5 C482.6,712.4 481,757.8 500,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#e2d1f1" stroke="#c9b2e2" stroke-width="1.4" stroke-linejoin="round" transform="translate(500,630)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#c9b2e2" stroke-width="1.2" transform="translate(500,630)"/>
<path d="M560,792 Q550,731 560,700" fill="none" stroke="#b9d5a5" stroke-width="3.5"/>
<path d="M560,786 C581.9,760 585,714.6 580.8,688.2 C566.2,710.6 550.6,753.3 560,786Z" fill="#cfe3bf" stroke="#bcd6a6" stroke-width="1"/>
<path d="M0,34 q-26,-4 -24,-44 l13,13 l11,-21 l11,21 l13,-13 q2,40 -24,44z" fill="#f8dcb0" stroke="#e8c08a" stroke-width="1.4" stroke-linejoin="round" transform="translate(560,670)"/>
<path d="M0,30 q-8,-16 0,-38" fill="none" stroke="#e8c08a" stroke-width="1.2" transform="translate(560,670)"/>
<rect x="0" y="787" width="612" height="5" fill="#d5e7c8"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kTulipsDigests = {
    "fe9b0386491558fa026ec4ab0030565f4ddaca6f36a543324891cba2ccf1f6e6",
};

constexpr std::string_view kWindowReflectionArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<defs><linearGradient id="kglass" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#eaf2f9"/><stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/><stop offset="1" stop-color="#eaf2f9"/></linearGradient><linearGradient id="kstreak" x1="0" y1="0" x2="1" y2="0"><stop offset="0" stop-color="#ffffff" stop-opacity="0"/><stop offset="0.5" stop-color="#dfeaf5" stop-opacity="0.9"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient></defs>
<rect x="0" y="0" width="612" height="792" fill="url(#kglass)"/>
<rect x="6" y="6" width="600" height="780" fill="none" stroke="#d8e2ec" stroke-width="4"/>
<polygon points="60,0 130,0 -130,460 -200,460" fill="url(#kstreak)"/>
<polygon points="150,0 172,0 -88,460 -110,460" fill="url(#kstreak)"/>
<polygon points="430,0 480,0 220,460 170,460" fill="url(#kstreak)"/>
<polygon points="500,0 514,0 254,460 240,460" fill="url(#kstreak)"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kWindowReflectionDigests = {
    "444f931c0994116c45fbb876a440fb832640856bc78addc3e513d630690a5cfe",
};

constexpr std::string_view kWritingArt = R"svg(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" viewBox="0 0 612 792" preserveAspectRatio="none" width="612" height="792">
<path d="M0,120H612M0,146H612M0,172H612M0,198H612M0,224H612M0,250H612M0,276H612M0,302H612M0,328H612M0,354H612M0,380H612M0,406H612M0,432H612M0,458H612M0,484H612M0,510H612M0,536H612M0,562H612M0,588H612M0,614H612M0,640H612M0,666H612M0,692H612M0,718H612M0,744H612M0,770H612" fill="none" stroke="#cddcec" stroke-width="1"/>
<line x1="0" y1="90" x2="612" y2="90" stroke="#b9cde2" stroke-width="1.5"/>
<line x1="80" y1="0" x2="80" y2="792" stroke="#ebbcbc" stroke-width="1.5"/>
<line x1="84" y1="0" x2="84" y2="792" stroke="#f1d2d2" stroke-width="0.8"/>
<circle cx="36" cy="160" r="10" fill="#f4f4f4" stroke="#dddddd" stroke-width="1"/>
<circle cx="36" cy="396" r="10" fill="#f4f4f4" stroke="#dddddd" stroke-width="1"/>
<circle cx="36" cy="632" r="10" fill="#f4f4f4" stroke="#dddddd" stroke-width="1"/>
</svg>
)svg";
constexpr std::array<std::string_view, 1> kWritingDigests = {
    "bce7ccaed95b01c7616dd8b6d0255ae06a39cd2b0968e7e4c8100a793ef1c954",
};

// ---- The table -------------------------------------------------------------------------------------

constexpr std::array<TemplateArtSource, 71> kTable = {{
    {"bamboo", kBambooArt, kBambooDigests, true},
    {"binoculars-corner", kBinocularsCornerArt, kBinocularsCornerDigests, true},
    {"black-and-green-title", kBlackAndGreenTitleArt, kBlackAndGreenTitleDigests, true},
    {"blue-bubbles-corner-margin", kBlueBubblesCornerMarginArt, kBlueBubblesCornerMarginDigests, true},
    {"blue-bubbles-corner-top", kBlueBubblesCornerTopArt, kBlueBubblesCornerTopDigests, true},
    {"blue-clouds", kBlueCloudsArt, kBlueCloudsDigests, true},
    {"blue-dots", kBlueDotsArt, kBlueDotsDigests, true},
    {"blue-flow", kBlueFlowArt, kBlueFlowDigests, false},
    {"blue-mist-margin", kBlueMistMarginArt, kBlueMistMarginDigests, true},
    {"blue-stripe-title", kBlueStripeTitleArt, kBlueStripeTitleDigests, true},
    {"blue-stripes", kBlueStripesArt, kBlueStripesDigests, true},
    {"blue-swirls", kBlueSwirlsArt, kBlueSwirlsDigests, true},
    {"blue-wave-title", kBlueWaveTitleArt, kBlueWaveTitleDigests, true},
    {"blue-waves", kBlueWavesArt, kBlueWavesDigests, true},
    {"books", kBooksArt, kBooksDigests, true},
    {"bouquet", kBouquetArt, kBouquetDigests, true},
    {"boxes", kBoxesArt, kBoxesDigests, false},
    {"boxes-shadow", kBoxesShadowArt, kBoxesShadowDigests, false},
    {"bubbles", kBubblesArt, kBubblesDigests, false},
    {"bubbles-margin-margin", kBubblesMarginMarginArt, kBubblesMarginMarginDigests, true},
    {"bubbles-margin-top", kBubblesMarginTopArt, kBubblesMarginTopDigests, true},
    {"buildings", kBuildingsArt, kBuildingsDigests, true},
    {"chain-title", kChainTitleArt, kChainTitleDigests, false},
    {"circles", kCirclesArt, kCirclesDigests, false},
    {"clock", kClockArt, kClockDigests, true},
    {"columns", kColumnsArt, kColumnsDigests, true},
    {"computer", kComputerArt, kComputerDigests, true},
    {"cyan-title", kCyanTitleArt, kCyanTitleDigests, true},
    {"day-planner", kDayPlannerArt, kDayPlannerDigests, true},
    {"fireworks", kFireworksArt, kFireworksDigests, false},
    {"flat-squares", kFlatSquaresArt, kFlatSquaresDigests, false},
    {"flowers-and-hearts", kFlowersAndHeartsArt, kFlowersAndHeartsDigests, true},
    {"glasses-corner", kGlassesCornerArt, kGlassesCornerDigests, true},
    {"globe", kGlobeArt, kGlobeDigests, true},
    {"graph", kGraphArt, kGraphDigests, false},
    {"green-stripes", kGreenStripesArt, kGreenStripesDigests, true},
    {"hearts", kHeartsArt, kHeartsDigests, false},
    {"ivy", kIvyArt, kIvyDigests, true},
    {"large-push-pins", kLargePushPinsArt, kLargePushPinsDigests, true},
    {"light-bulb-corner", kLightBulbCornerArt, kLightBulbCornerDigests, true},
    {"lilies", kLiliesArt, kLiliesDigests, true},
    {"math", kMathArt, kMathDigests, true},
    {"math-science-class-notes", kMathScienceClassNotesArt, kMathScienceClassNotesDigests, true},
    {"networking", kNetworkingArt, kNetworkingDigests, false},
    {"notebook", kNotebookArt, kNotebookDigests, true},
    {"orange-margin", kOrangeMarginArt, kOrangeMarginDigests, true},
    {"paper", kPaperArt, kPaperDigests, true},
    {"paws-cyan", kPawsCyanArt, kPawsCyanDigests, false},
    {"pencil-and-notebook", kPencilAndNotebookArt, kPencilAndNotebookDigests, true},
    {"pens", kPensArt, kPensDigests, true},
    {"pixel", kPixelArt, kPixelDigests, false},
    {"pixel-blends", kPixelBlendsArt, kPixelBlendsDigests, false},
    {"plain-and-simple", kPlainAndSimpleArt, kPlainAndSimpleDigests, true},
    {"purple-clouds", kPurpleCloudsArt, kPurpleCloudsDigests, true},
    {"pushpins-corner", kPushpinsCornerArt, kPushpinsCornerDigests, false},
    {"rainbow", kRainbowArt, kRainbowDigests, true},
    {"rainbow-border", kRainbowBorderArt, kRainbowBorderDigests, false},
    {"rainbow-mini-border", kRainbowMiniBorderArt, kRainbowMiniBorderDigests, false},
    {"recipe", kRecipeArt, kRecipeDigests, true},
    {"red-and-black-margin", kRedAndBlackMarginArt, kRedAndBlackMarginDigests, true},
    {"side-stripes", kSideStripesArt, kSideStripesDigests, true},
    {"small-push-pins", kSmallPushPinsArt, kSmallPushPinsDigests, true},
    {"sparks", kSparksArt, kSparksDigests, true},
    {"stars", kStarsArt, kStarsDigests, false},
    {"swirls", kSwirlsArt, kSwirlsDigests, false},
    {"tiles", kTilesArt, kTilesDigests, true},
    {"triangles-title-margin", kTrianglesTitleMarginArt, kTrianglesTitleMarginDigests, true},
    {"triangles-title-top", kTrianglesTitleTopArt, kTrianglesTitleTopDigests, true},
    {"tulips", kTulipsArt, kTulipsDigests, true},
    {"window-reflection", kWindowReflectionArt, kWindowReflectionDigests, true},
    {"writing", kWritingArt, kWritingDigests, true},
}};

}  // namespace art_table_detail

std::span<const TemplateArtSource> template_art_table() { return art_table_detail::kTable; }

const TemplateArtSource* find_template_art(std::string_view name) {
  const auto& table = art_table_detail::kTable;
  auto it = std::ranges::find(table, name, &TemplateArtSource::name);
  return it == table.end() ? nullptr : &*it;
}

}  // namespace canvas
