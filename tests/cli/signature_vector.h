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
    "-----END PRIVATE KEY-----\n"
    ;

inline constexpr char kFixedKeyBlob[] =
    "060200000024000052534131000400000100010021cc12afcf39cc3e384bf2b2"
    "0d270ad9562d90bb7a68f99e977dac199a9a018fe0eb83044ab2bd6035446deb"
    "6f8141534c6359922478d840afd025cb7ba689621777e9d02d5cf0fd7f5106ef"
    "19b4d30fadd3a5accf83bc425c2d08e02e7b1914ff19e9f5b0778ddeccc24887"
    "e1bb3e9acd28699fd86e6ecaef328e0032bda1c8"
    ;

inline constexpr char kFixedKeyPassword[] = "secret";

inline constexpr char kFixedKeySignature[] =
    "adc5c5312a32765b69130877020189b55af3b37d5ab383e390e4a806ebb6471e"
    "680bfeb0c007dab38aa0d477322244b59ff319f4fbc919936bcc87c84699ffa9"
    "6dbbcfb3a9971de28b4a6cf40924b274a7b9aeb1db9d4870ca9b4f218f71940a"
    "db1183152442e12d29cee7b5c4e3cdf2214164ce0ce82cfd95891b11ea80069e"
    ;

}  // namespace ferrune::vectors
