// A fixed RSA-1024 pair made with the openssl command, and what the Windows
// provider must accept from it: its PUBLICKEYBLOB and the signature over
// SHA-1(blob || SHA-1("secret")), as a file made with it carries them. The
// blob and signature were made with the openssl command line (modulus
// reversed, signature reversed), not with this project's code.
#pragma once

namespace ferrune::vectors {

inline constexpr char kFixedKeyPem[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIICdwIBADANBgkqhkiG9w0BAQEFAASCAmEwggJdAgEAAoGBAMihvTIAjjLvym5u\n"
    "2J9pKM2aPrvhh0jCzN6Nd7D16Rn/FBl7LuAILVxCvIPPrKXTrQ/TtBnvBlF//fBc\n"
    "LdDpdxdiiaZ7yyXQr0DYeCSSWWNMU0GBb+ttRDVgvbJKBIPr4I8BmpoZrH2Xnvlo\n"
    "eruQLVbZCicNsvJLOD7MOc+vEswhAgMBAAECgYEArEcN4ajOcfir16YBBulSqzG+\n"
    "mrAu7ZCwQI4zb9XJQpRg2vyGpMMAyE9Z9slWE9KusX91ECvKPiNsl39frBs9MWbN\n"
    "dCZzqChJbUeOMGaObVAW3KXxKUvfcHbTggjbQHuCKycttmIhlF/dJaMrEtVTuwOH\n"
    "TgePINb9qZdkTNemmRECQQDso24/ucDIqqzWwppKpJsUdr3N+JmRVHc2M1Tm1STt\n"
    "Hsw2suOOFZowS3XiFqxeJOV9R0a2qVQ42ZBr4hFBC2ANAkEA2QwfdfJnSt+JcZsC\n"
    "k88Fl5ie2Ko0bSYweXeh3PxQqqZ9m8SgwFTrbkUzNsKnMmdH2fOXCV2ef7NLznHh\n"
    "whzDZQJBAJqrp+AXNZ7zj80/nUG0nXietCjwmM+Y+eJ/YrsODfi+7JPEEWBJVmLC\n"
    "r+Z7E2bljup3sAysWNRfwDoDpWtyV/ECQEq88OxlXwoaNTLIZLfO9qb/59rFqS3Y\n"
    "k6KP/k2hGInasK/9ojj4ROWAsKTvnDEv/T7gsSaJdTWV4Mmiz1FPJD0CQH4FlGbR\n"
    "STNGV3JmJYw8qvaK9NCH0H3W0aO6wlQHdcDwXozBE1fyoJwWp2LOgpOphDqbZ73B\n"
    "8/ag0zPBXnIqDro=\n"
    "-----END PRIVATE KEY-----\n";

inline constexpr char kFixedKeyBlob[] =
    "060200000024000052534131000400000100010021cc12afcf39cc3e384bf2b2"
    "0d270ad9562d90bb7a68f99e977dac199a9a018fe0eb83044ab2bd6035446deb"
    "6f8141534c6359922478d840afd025cb7ba689621777e9d02d5cf0fd7f5106ef"
    "19b4d30fadd3a5accf83bc425c2d08e02e7b1914ff19e9f5b0778ddeccc24887"
    "e1bb3e9acd28699fd86e6ecaef328e0032bda1c8";

inline constexpr char kFixedKeyPassword[] = "secret";

inline constexpr char kFixedKeySignature[] =
    "adc5c5312a32765b69130877020189b55af3b37d5ab383e390e4a806ebb6471e"
    "680bfeb0c007dab38aa0d477322244b59ff319f4fbc919936bcc87c84699ffa9"
    "6dbbcfb3a9971de28b4a6cf40924b274a7b9aeb1db9d4870ca9b4f218f71940a"
    "db1183152442e12d29cee7b5c4e3cdf2214164ce0ce82cfd95891b11ea80069e";

// The same pair as a CryptoAPI PRIVATEKEYBLOB (RSA2; modulus, primes, exponents,
// coefficient and private exponent, least significant byte first), from the
// openssl command's listing of the key.
inline constexpr char kFixedKeyPrivateBlob[] =
    "070200000024000052534132000400000100010021cc12afcf39cc3e384bf2b2"
    "0d270ad9562d90bb7a68f99e977dac199a9a018fe0eb83044ab2bd6035446deb"
    "6f8141534c6359922478d840afd025cb7ba689621777e9d02d5cf0fd7f5106ef"
    "19b4d30fadd3a5accf83bc425c2d08e02e7b1914ff19e9f5b0778ddeccc24887"
    "e1bb3e9acd28699fd86e6ecaef328e0032bda1c80d600b4111e26b90d93854a9"
    "b646477de5245eac16e2754b309a158ee3b236cc1eed24d5e654333677549199"
    "f8cdbd76149ba44a9ac2d6acaac8c0b93f6ea3ec65c31cc2e171ce4bb37f9e5d"
    "0997f3d9476732a7c23633456eeb54c0a0c49b7da6aa50fcdca1777930266d34"
    "aad89e989705cf93029b7189df4a67f2751f0cd9f157726ba5033ac05fd458ac"
    "0cb077ea8ee566137be6afc26256496011c493ecbef80d0ebb627fe2f998cf98"
    "f028b49e789db4419d3fcd8ff39e3517e0a7ab9a3d244f51cfa2c9e095357589"
    "26b1e03efd2f319cefa4b080e544f838a2fdafb0da8918a14dfe8fa293d82da9"
    "c5dae7ffa6f6ceb764c832351a0a5f65ecf0bc4aba0e2a725ec133d3a0f6f3c1"
    "bd679b3a84a99382ce62a7169ca0f25713c18c5ef0c0750754c2baa3d1d67dd0"
    "87d0f48af6aa3c8c25667257463349d16694057e1199a6d74c6497a9fdd6208f"
    "074e8703bb53d5122ba325dd5f942162b62d272b827b40db0882d37670df4b29"
    "f1a5dc16506d8e66308e476d4928a8732674cd66313d1bac5f7f976c233eca2b"
    "10757fb1aed21356c9f6594fc800c3a486fcda609442c9d56f338e40b090ed2e"
    "b09abe31ab52e90601a6d7abf871cea8e10d47ac";

}  // namespace ferrune::vectors
