"""The wheel carries the C library, so it is tagged for this platform; it
holds no Python extension, so any Python 3 can load it."""

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel


class LibraryDistribution(Distribution):
    def has_ext_modules(self) -> bool:
        return True


class PlatformWheel(bdist_wheel):
    def get_tag(self) -> tuple:
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(distclass=LibraryDistribution, cmdclass={"bdist_wheel": PlatformWheel})
